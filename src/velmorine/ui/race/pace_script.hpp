#pragma once
// The live pace display of timed and race missions: at each split (a checkpoint or lap counted,
// and the finish) it shows how far the run is behind ("+1.4", red) or ahead ("-0.3", green) of
// the pace of the next star (see star_pace.hpp) and of the mission's best run at the same split.
// Both lines stay until the next split; without a best run, or one without this split, the best
// line stays empty. Free drives, online races and missions without pace show nothing.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/render/text_mesh.hpp"

namespace velmorine {

class PaceScript : public engine::Component {
 public:
  static constexpr engine::Color kAhead{0.35f, 1, 0.35f, 1};
  static constexpr engine::Color kBehind{1, 0.35f, 0.3f, 1};

  engine::Ref<engine::TextMesh> starText;
  engine::Ref<engine::TextMesh> bestText;

  void start() override;
  void update() override;

  int targetStars() const { return targetStars_; }

 private:
  void showSplit(int split);
  bool active_ = false;
  int targetStars_ = 0;
  std::size_t shown_ = 0;
  std::vector<float> bestSplits_;
};

}  // namespace velmorine
