#pragma once
// The game's stand-in for an ad-mediation SDK: initialise with an application key, validate the
// integration, load an interstitial (ready after a realistic network delay), query readiness and
// show it. Showing hands the ad to a presenter (the window draws a full-screen house ad; headless
// runs record it). Time is the caller's clock in seconds (unscaled: ads load while a race is
// paused). One lives in the AdsUtil of the persistent services object; main thread only.
#include <functional>
#include <string>
#include <vector>

namespace velmorine {

struct HouseAd {
  std::string title;
  std::string body;
  std::string storeUrl;
};

class AdService {
 public:
  static constexpr double kLoadSeconds = 1.5;

  // Returns false (logged) when the key is not nine hexadecimal digits.
  bool initialise(const std::string& appKey);
  // The self-check: logs "integration ok" or what is wrong.
  bool validateIntegration() const;
  void loadInterstitial(double now);
  bool isInterstitialReady(double now) const;
  // Shows the loaded ad (the caller has checked readiness); false when none is loaded.
  bool showInterstitial(double now);

  using Presenter = std::function<void(const HouseAd&)>;
  // An empty presenter records the ad in the log only.
  void setPresenter(Presenter presenter) { presenter_ = std::move(presenter); }
  const std::vector<HouseAd>& shown() const { return shown_; }
  int initialiseCount() const { return initialiseCount_; }

 private:
  bool initialised_ = false;
  int initialiseCount_ = 0;
  bool loading_ = false;
  double loadStarted_ = 0;
  std::size_t rotation_ = 0;
  Presenter presenter_;
  std::vector<HouseAd> shown_;
};

}  // namespace velmorine
