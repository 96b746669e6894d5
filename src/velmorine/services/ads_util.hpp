#pragma once
// The game's layer over the ad service: owned by the persistent NativeController, started once
// per run, keeps one interstitial loading, shows it on request and reports the outcome.
#include <string>

#include "velmorine/services/ad_service.hpp"

namespace velmorine {

class AdsUtil {
 public:
  // The application key comes from the "ad_app_key" setting.
  AdsUtil();
  const std::string& appKey() const { return appKey_; }
  AdService& service() { return service_; }

  // Initialise with the key, run the integration check, load the first interstitial.
  void doStart();
  // Asks for an interstitial and writes "Loading interstitial ad..." to the log.
  void loadInterstitial();
  // Shows the ad when one is ready ("ad_vexa_shown"), else reports "ad_vexa_failed"; in both
  // cases a new load is requested.
  void showInterstitial();

 private:
  std::string appKey_;
  AdService service_;
};

}  // namespace velmorine
