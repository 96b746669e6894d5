// The texts boards take from players: names shown beside times, keys, board names.
#include "engine/boards/board_names.hpp"

#include <gtest/gtest.h>

using namespace engine;

TEST(BoardNames, PlayerNames) {
  // The shortest and the longest accepted forms are here, 1 and 16 characters, along with a single
  // inner space and the marks '.', '_' and '-'.
  for (const char* ok : {"Ann", "a", "Max Power", "dr.who_2-b", "ABCDEFGHIJKLMNOP"})
    EXPECT_TRUE(validPlayerName(ok)) << ok;
  for (const char* bad : {"", " Ann", "Ann ", "Max  Power", "ABCDEFGHIJKLMNOPQ", "a\nb", "a;b",
                          "<b>", "Zoë", "a\tb", "a:b", "%s%n"})
    EXPECT_FALSE(validPlayerName(bad)) << bad;
  // The explicit length 3 keeps the zero byte in the string; built from the literal alone it would
  // be just "a", which is valid.
  EXPECT_FALSE(validPlayerName(std::string("a\0b", 3)));
  EXPECT_EQ(playerNameProblem(""), "the name is empty");
  EXPECT_EQ(playerNameProblem("ABCDEFGHIJKLMNOPQ"), "the name is longer than 16 characters");
}

TEST(BoardNames, KeysAreRandomHex) {
  const std::string a = makePlayerKey(), b = makePlayerKey();
  EXPECT_TRUE(validPlayerKey(a)) << a;
  EXPECT_NE(a, b);
  // Without its first character the key has 31 digits instead of 32.
  EXPECT_FALSE(validPlayerKey(a.substr(1)));
  EXPECT_FALSE(validPlayerKey(std::string(32, 'G')));
  EXPECT_FALSE(validPlayerKey(std::string(32, 'A')));  // lowercase only: one spelling per key
}

TEST(BoardNames, BoardNames) {
  EXPECT_TRUE(validBoardName("Saleen/3"));
  EXPECT_TRUE(validBoardName("Mini_Cooper-2/5"));
  for (const char* bad : {"", "a:b", "a b", "a*", "../x\n", "Saleen/3?"})
    EXPECT_FALSE(validBoardName(bad)) << bad;
  // Each character is allowed here, so only the length of 49 can be the cause.
  EXPECT_FALSE(validBoardName(std::string(49, 'a')));
}
