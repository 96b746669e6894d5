/*
 * Runs house ads through a load-and-show cycle without timers or callbacks. An accepted key opens
 * the way to loading; a load just records its start time, and readiness is worked out from the
 * clock value the caller passes in. Showing uses the load up, so the next ad needs a fresh load
 * request.
 */
#include "velmorine/services/ad_service.hpp"

#include <cctype>

#include "engine/platform/log.hpp"

namespace velmorine {
namespace {

// The house ads cycle through the maker's other games.
const std::vector<HouseAd>& inventory() {
  static const std::vector<HouseAd> ads = {
      {"Velmorine Rally", "Dirt, gravel and snow: 40 stages to master.",
       "market://details?id=com.zolt.rally"},
      {"Velmorine Trucks", "Haul heavy loads over mountain passes.",
       "market://details?id=com.zolt.trucks"},
      {"Velmorine Drift", "Slide through neon city corners.", "market://details?id=com.zolt.drift"},
  };
  return ads;
}

bool validKey(const std::string& key) {
  if (key.size() != 9) return false;
  for (char c : key)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

bool AdService::initialise(const std::string& appKey) {
  ++initialiseCount_;
  initialised_ = validKey(appKey);
  if (!initialised_)
    engine::log::warning("ads: the application key is not nine hexadecimal digits; ads stay off");
  return initialised_;
}

bool AdService::validateIntegration() const {
  if (!initialised_) {
    engine::log::warning("ads: integration check failed: not initialised");
    return false;
  }
  engine::log::info("ads: integration ok");
  return true;
}

void AdService::loadInterstitial(double now) {
  // A request made during a load, or while a loaded ad waits to be shown, is ignored, so repeated
  // calls do not restart the delay.
  if (!initialised_ || loading_) return;
  loading_ = true;
  loadStarted_ = now;
}

bool AdService::isInterstitialReady(double now) const {
  return initialised_ && loading_ && now - loadStarted_ >= kLoadSeconds;
}

bool AdService::showInterstitial(double now) {
  if (!isInterstitialReady(now)) return false;
  loading_ = false;
  // The counter itself runs on and the remainder picks the ad: with three ads, shows 0, 1, 2, 3
  // give entries 0, 1, 2, 0.
  const HouseAd& ad = inventory()[rotation_++ % inventory().size()];
  shown_.push_back(ad);
  if (presenter_)
    presenter_(ad);
  else
    engine::log::info("ad shown (recorded): " + ad.title);
  return true;
}

}  // namespace velmorine
