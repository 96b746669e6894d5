/*
 * Drives the ad service on unscaled time. Starting hands over the key and requests the first load;
 * a show request then reports its outcome as an event and ends by asking for another load.
 */
#include "velmorine/services/ads_util.hpp"

#include "engine/core/time.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"
#include "velmorine/services/native_controller.hpp"

namespace velmorine {

AdsUtil::AdsUtil() : appKey_(engine::Settings::get("ad_app_key", "5e0d7c2a1")) {}

void AdsUtil::doStart() {
  service_.initialise(appKey_);
  service_.validateIntegration();
  loadInterstitial();
}

void AdsUtil::loadInterstitial() {
  service_.loadInterstitial(engine::Time::unscaledTime());
  engine::log::info("Loading interstitial ad...");
}

void AdsUtil::showInterstitial() {
  double now = engine::Time::unscaledTime();
  if (service_.isInterstitialReady(now)) {
    service_.showInterstitial(now);
    NativeController::trackEvent("ad_vexa_shown");
  } else {
    NativeController::trackEvent("ad_vexa_failed");
  }
  // If the earlier load is still running, the service ignores this request and that load keeps its
  // start time.
  loadInterstitial();
}

}  // namespace velmorine
