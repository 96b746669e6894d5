#pragma once
// The rating prompt: its texts, the persisted already-rated flag ("player_rating_done", 1 =
// rated) and the hook at which the prompt is presented.
#include <functional>
#include <string>

namespace velmorine {

class RateUsUtil {
 public:
  static const std::string rateTitle;
  static const std::string rateText;
  static const std::string yesText;
  static const std::string laterText;
  static const std::string noText;
  static const std::string rateUrl;

  static bool isRatingDone();
  static void setRatingDone();

  // Presents the prompt through the installed presenter. Until the menus install one, the request
  // is written to the debug log ("Rating prompt requested") and nothing is shown.
  static void showDialog();

  using Presenter = std::function<void()>;
  // Installs the presenter (an empty function removes it).
  static void setPresenter(Presenter presenter);
};

}  // namespace velmorine
