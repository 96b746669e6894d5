/*
 * Builds store addresses and hands them to the URL opener, sending an analytics event first. The
 * developer page is assembled from settings, while game pages put a checked suffix behind a fixed
 * package prefix.
 */
#include "velmorine/services/native_functions.hpp"

#include <cctype>

#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/url_opener.hpp"
#include "velmorine/services/native_controller.hpp"

namespace velmorine {

namespace {
bool plainSuffix(const std::string& s) {
  if (s.empty()) return false;
  // An empty suffix was refused above, as it would leave the package name ending in a dot.
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') return false;
  return true;
}
}  // namespace

std::string NativeFunctions::allAppsUrl() {
  // Both settings are joined in as they stand, so a developer id must already be URL-encoded, like
  // the plus sign in the default.
  std::string host = engine::Settings::get("store_host", "store.zolt.games");
  std::string developer = engine::Settings::get("store_developer_id", "Zolt+Games");
  return "https://" + host + "/store/apps/dev?id=" + developer;
}

void NativeFunctions::openAllAppsPage() {
  NativeController::trackEvent("link_clicked_all_apps");
  engine::UrlOpener::open(allAppsUrl());
}

void NativeFunctions::openGamePage(const std::string& appSuffix) {
  NativeController::trackEvent("link_clicked_" + appSuffix);
  if (!plainSuffix(appSuffix)) {
    engine::log::warning("store link: \"" + appSuffix + "\" is not a package name");
    return;
  }
  engine::UrlOpener::open("market://details?id=com.zolt." + appSuffix);
}

}  // namespace velmorine
