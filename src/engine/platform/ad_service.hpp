#pragma once
// Our stand-in for an ad-mediation SDK: initialise with an application key, validate the
// integration, load an interstitial (ready after a realistic network delay), query readiness and
// show it. Showing hands the ad to a presenter (the window draws a full-screen house ad; headless
// runs record it). Time is the caller's clock in seconds (unscaled: ads load while a race is
// paused).
#include <functional>
#include <string>
#include <vector>

namespace engine {

struct HouseAd {
  std::string title;
  std::string body;
  std::string storeUrl;
};

class AdService {
 public:
  static constexpr double kLoadSeconds = 1.5;

  // Returns false (logged) when the key is not nine hexadecimal digits.
  static bool initialise(const std::string& appKey);
  // The self-check: logs "integration ok" or what is wrong.
  static bool validateIntegration();
  static void loadInterstitial(double now);
  static bool isInterstitialReady(double now);
  // Shows the loaded ad (the caller has checked readiness); false when none is loaded.
  static bool showInterstitial(double now);

  using Presenter = std::function<void(const HouseAd&)>;
  static void setPresenter(Presenter presenter);
  static const std::vector<HouseAd>& shown();
  static int initialiseCount();
  static void resetForTests();
};

}  // namespace engine
