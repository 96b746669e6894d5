/*
 * Holds the rating prompt's texts and its stored flag, and forwards a request for the prompt to
 * the presenter installed at that moment.
 */
#include "velmorine/services/rate_us_util.hpp"

#include "engine/platform/log.hpp"
#include "engine/platform/preferences.hpp"

namespace velmorine {
namespace {

constexpr const char* kRatingKey = "player_rating_done";

// Built on first use, so it does not depend on the order in which files initialise their statics.
RateUsUtil::Presenter& presenter() {
  static RateUsUtil::Presenter p;
  return p;
}

}  // namespace

const std::string RateUsUtil::rateTitle = "Rate Us";
const std::string RateUsUtil::rateText =
    "If you enjoy sport car driving, please take a moment to rate it. Thanks for your support!";
const std::string RateUsUtil::yesText = "Rate";
const std::string RateUsUtil::laterText = "Do Later";
const std::string RateUsUtil::noText = "NO";
const std::string RateUsUtil::rateUrl = "market://details?id=com.zolt.velmorine";

bool RateUsUtil::isRatingDone() { return engine::Preferences::getInt(kRatingKey, 0) == 1; }

// The prompt's "NO" button sets this too, so 1 means answered, not necessarily rated.
void RateUsUtil::setRatingDone() { engine::Preferences::setInt(kRatingKey, 1); }

void RateUsUtil::showDialog() {
  if (presenter()) {
    presenter()();
    return;
  }
  engine::log::info("Rating prompt requested (no presenter installed)");
}

void RateUsUtil::setPresenter(Presenter p) { presenter() = std::move(p); }

}  // namespace velmorine
