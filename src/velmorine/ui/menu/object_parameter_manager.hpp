#pragma once
// The showroom's four rating bars with counting numbers, following the selected car.
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "velmorine/catalogue/vehicle.hpp"
#include "velmorine/ui/menu/number_text_change_script.hpp"
#include "velmorine/ui/menu/progress_bar_script.hpp"

namespace velmorine {

class ObjectParameterManager : public engine::Component {
 public:
  struct Parameter {
    engine::Ref<ProgressBarScript> progressBar;
    engine::Ref<NumberTextChangeScript> percentText;
    void setValues(float percentage);
  };

  Parameter engine, speed, brakes, controls;
  const Vehicle* currentVehicle = nullptr;

  void update() override;
};

// Shows the selected car's name when first active.
class SelectedTitleScript : public ::engine::Component {
 public:
  void start() override;
};

}  // namespace velmorine
