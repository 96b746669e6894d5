/*
 * Runs a small in-process service for house ads on one shared state. A valid key from initialise()
 * allows loadInterstitial() to start a timed load; once kLoadSeconds have passed,
 * showInterstitial() uses it up, records the ad and hands it to the presenter or the log. Time
 * comes solely from the callers' `now`, so they must share one clock.
 */
#include "engine/platform/ad_service.hpp"

#include <cctype>

#include "engine/platform/log.hpp"

namespace engine {
namespace {

struct AdState {
  std::string appKey;
  bool initialised = false;
  int initialiseCount = 0;
  // Stays set from the load call until the ad is shown, so it also covers an ad that is ready and
  // waiting.
  bool loading = false;
  double loadStarted = 0;
  int rotation = 0;
  AdService::Presenter presenter;
  std::vector<HouseAd> shown;
};

AdState& state() {
  static AdState s;
  return s;
}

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
  // The cast matters: isxdigit() is undefined for negative char values.
  for (char c : key)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

bool AdService::initialise(const std::string& appKey) {
  AdState& s = state();
  // Counts refused keys too. A refused key also switches off a service that was already running.
  ++s.initialiseCount;
  if (!validKey(appKey)) {
    log::warning("ads: the application key is not nine hexadecimal digits; ads stay off");
    s.initialised = false;
    return false;
  }
  s.appKey = appKey;
  s.initialised = true;
  return true;
}

bool AdService::validateIntegration() {
  AdState& s = state();
  if (!s.initialised) {
    log::warning("ads: integration check failed: not initialised");
    return false;
  }
  log::info("ads: integration ok");
  return true;
}

void AdService::loadInterstitial(double now) {
  AdState& s = state();
  // A repeated call must not restart the clock of a load under way.
  if (!s.initialised || s.loading) return;
  s.loading = true;
  s.loadStarted = now;
}

bool AdService::isInterstitialReady(double now) {
  const AdState& s = state();
  return s.initialised && s.loading && now - s.loadStarted >= kLoadSeconds;
}

bool AdService::showInterstitial(double now) {
  AdState& s = state();
  if (!isInterstitialReady(now)) return false;
  s.loading = false;
  // With three ads the fourth show computes 3 % 3 = 0 and starts over.
  const HouseAd& ad = inventory()[s.rotation++ % inventory().size()];
  // Recorded before the presenter runs, so shown() already includes this ad there.
  s.shown.push_back(ad);
  if (s.presenter)
    s.presenter(ad);
  else
    log::info("ad shown (recorded): " + ad.title);
  return true;
}

void AdService::setPresenter(Presenter presenter) { state().presenter = std::move(presenter); }
const std::vector<HouseAd>& AdService::shown() { return state().shown; }
int AdService::initialiseCount() { return state().initialiseCount; }
// Drops the presenter as well as the counters and the record.
void AdService::resetForTests() { state() = AdState{}; }

}  // namespace engine
