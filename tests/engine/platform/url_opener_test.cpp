#include <gtest/gtest.h>

#include "engine/platform/url_opener.hpp"

using namespace engine;

TEST(UrlOpenerTest, RecordsWellFormedUrlsAndRefusesOthers) {
  UrlOpener::setRecordOnly(true);
  UrlOpener::clearOpened();
  EXPECT_TRUE(UrlOpener::open("market://details?id=com.zolt.velmorine"));
  EXPECT_FALSE(UrlOpener::open("--help"));
  EXPECT_FALSE(UrlOpener::open("no scheme here"));
  EXPECT_FALSE(UrlOpener::open("https://example.invalid/\nrm -rf /"));
  EXPECT_EQ(UrlOpener::opened(),
            (std::vector<std::string>{"market://details?id=com.zolt.velmorine"}));
}
