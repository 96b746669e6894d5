#pragma once
// The texts a leaderboard takes from players and from the game, and their limits. Anything that
// fails these checks is refused where it arrives, so the stores only ever see valid values.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

constexpr std::size_t kMaxPlayerNameLength = 16;
constexpr std::size_t kPlayerKeyLength = 32;
constexpr std::size_t kMaxBoardNameLength = 48;
// A submitted run (a replay file) may be at most this long.
constexpr std::size_t kMaxRunBytes = 256 * 1024;

// 1 to kMaxPlayerNameLength characters: ASCII letters, digits, '-', '_', '.' and single spaces
// between words. The name is shown beside the player's times and means nothing else.
bool validPlayerName(std::string_view name);
// Why `name` is not a valid player name, in a few words ("" when it is).
std::string playerNameProblem(std::string_view name);

// The key a player's entries are filed under: kPlayerKeyLength lowercase hexadecimal digits, made
// at random once per installation and never shown to other players.
bool validPlayerKey(std::string_view key);
// A new random key.
std::string makePlayerKey();

// A board's name, as the game forms it ("Saleen/3"): 1 to kMaxBoardNameLength of letters,
// digits, '_', '-' and '/'.
bool validBoardName(std::string_view board);

}  // namespace engine
