/*
 * Checks which URLs are accepted in record-only mode, then runs a shell script in place of the
 * real opener. The script appends its argument to a file, and the test polls that file and /proc
 * until the URLs have arrived and no exited child is left. The mode and program are static, so the
 * second test sets them again at its end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/platform/url_opener.hpp"

using namespace engine;

namespace {

// Children of this process that have exited but were not reaped.
int zombieChildren() {
  int zombies = 0;
  for (auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The command name stands in parentheses and may itself contain spaces or parentheses, so
    // fields are read after the last one: "12 (a) b) Z 7" gives state Z and parent 7.
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    int parent = 0;
    rest >> state >> parent;
    if (parent == getpid() && state == 'Z') ++zombies;
  }
  return zombies;
}

}  // namespace

TEST(UrlOpenerTest, OpensOnlyTheGamesSchemes) {
  UrlOpener::setRecordOnly(true);
  UrlOpener::clearOpened();
  const std::vector<std::string> accepted = {"market://details?id=com.zolt.velmorine",
                                             "https://store.zolt.games/store/apps/dev?id=Zolt",
                                             "http://example.invalid/", "HTTPS://example.invalid/"};
  for (const std::string& url : accepted) EXPECT_TRUE(UrlOpener::open(url)) << url;
  for (const char* url :
       {"--help", "no scheme here", "https://example.invalid/\nrm -rf /", "file:///etc/passwd",
        "javascript:alert(1)", "data:text/html,<b>x</b>", "ftp://example.invalid/", "https://",
        "mailto:someone@example.invalid", "-https://example.invalid/"})
    EXPECT_FALSE(UrlOpener::open(url)) << url;
  // Accepted URLs are recorded in order and unchanged, capitals in the scheme included.
  EXPECT_EQ(UrlOpener::opened(), accepted);
}

// Each URL goes to the opener as its one argument, and every opener that exits is reaped.
TEST(UrlOpenerTest, SpawnsTheOpenerWithTheUrlAndReapsIt) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("velmorine-url-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto opener = dir / "opener.sh", seen = dir / "seen.txt";
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << seen.string() << "'\n";
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  UrlOpener::setRecordOnly(false);
  UrlOpener::setProgram(opener.string());
  // A shell parsing this URL would split it at the space and semicolon and run the touch.
  const std::string url = "https://example.invalid/a b;$(touch x)";
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(UrlOpener::open(url));
  int zombies = 0;
  // The openers run concurrently with the test, so allow them about 5 seconds, 100 tries of 50 ms.
  for (int tries = 0; tries < 100; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(seen);
    int lines = 0;
    for (std::string line; std::getline(in, line);) {
      EXPECT_EQ(line, url);
      ++lines;
    }
    zombies = zombieChildren();
    if (lines == 5 && zombies == 0) break;
  }
  EXPECT_EQ(zombies, 0);
  UrlOpener::setRecordOnly(true);
  UrlOpener::setProgram("xdg-open");
  std::filesystem::remove_all(dir);
}
