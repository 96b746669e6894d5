// velmorine: the game and its tools. See README.md for the commands.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>

#include "app_context.hpp"
#include "commands/events_command.hpp"
#include "commands/prefs_command.hpp"
#include "engine/platform/log.hpp"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "velmorine: %s\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App root{"Velmorine: nine cars, 54 missions, free drives and online lap races."};
  root.set_version_flag("--version", "velmorine " VELMORINE_VERSION);
  root.require_subcommand(0, 1);
  velmorine::app::addGlobalOptions(root);
  velmorine::app::addPrefsCommand(root);
  velmorine::app::addEventsCommand(root);

  try {
    root.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return root.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return root.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return root.exit(e);
  } catch (const CLI::ParseError& e) {
    // One line, whatever CLI11 would have printed.
    std::string what = e.what();
    if (auto nl = what.find('\n'); nl != std::string::npos) what.resize(nl);
    return fail(what + " (see velmorine --help)");
  } catch (const velmorine::app::UsageError& e) {
    return fail(e.what());
  } catch (const std::exception& e) {
    engine::log::error(e.what());
    return 1;
  }
  if (root.get_subcommands().empty()) {
    std::printf("%s", root.help().c_str());
    return 0;
  }
  velmorine::app::stopServices();
  return 0;
}
