#pragma once
// Store links: the maker's developer page and the store pages of the maker's other games. Each
// opening is preceded by its analytics event.
#include <string>

namespace velmorine {

class NativeFunctions {
 public:
  // "link_clicked_all_apps", then the store's developer page.
  void openAllAppsPage();

  // The maker's other games.
  static void openRallyPage() { openGamePage("rally"); }
  static void openTrucksPage() { openGamePage("trucks"); }
  static void openDriftPage() { openGamePage("drift"); }
  static void openKartsPage() { openGamePage("karts"); }
  static void openBikesPage() { openGamePage("bikes"); }
  static void openParkingPage() { openGamePage("parking"); }
  static void openPolicePage() { openGamePage("police"); }
  static void openTaxiPage() { openGamePage("taxi"); }
  static void openBusPage() { openGamePage("bus"); }
  static void openOffroadPage() { openGamePage("offroad"); }

  // "link_clicked_" + suffix, then market://details?id=com.zolt.<suffix>. A suffix that is not a
  // plain package name part (letters, digits, '_' and '.') opens nothing.
  static void openGamePage(const std::string& appSuffix);

  // The developer page URL (host and developer id come from settings).
  static std::string allAppsUrl();
};

}  // namespace velmorine
