/*
 * Checks the names and keys that leaderboards accept and makes new player keys. The yes-or-no
 * check for a player name asks the check that words the problem, so both follow one set of rules.
 */
#include "engine/boards/board_names.hpp"

#include <random>

namespace engine {

namespace {
bool isAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
}  // namespace

std::string playerNameProblem(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name.size() > kMaxPlayerNameLength)
    return "the name is longer than " + std::to_string(kMaxPlayerNameLength) + " characters";
  if (name.front() == ' ' || name.back() == ' ') return "the name starts or ends with a space";
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    // Looking one past `i` stays in range: a trailing space was refused above, so a space here has
    // a character after it.
    if (c == ' ' && name[i + 1] == ' ') return "the name has two spaces in a row";
    if (!isAlnum(c) && c != '-' && c != '_' && c != '.' && c != ' ')
      return "the name may hold only letters, digits, spaces, '-', '_' and '.'";
  }
  return "";
}

bool validPlayerName(std::string_view name) { return playerNameProblem(name).empty(); }

bool validPlayerKey(std::string_view key) {
  if (key.size() != kPlayerKeyLength) return false;
  for (char c : key)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string makePlayerKey() {
  std::random_device device;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  while (key.size() < kPlayerKeyLength) {
    // Assuming 32 bits a call, each gives eight hex digits, lowest four bits first, so four calls
    // fill the 32-digit key.
    unsigned bits = device();
    for (int i = 0; i < 8 && key.size() < kPlayerKeyLength; ++i, bits >>= 4) key += kHex[bits & 15];
  }
  return key;
}

bool validBoardName(std::string_view board) {
  if (board.empty() || board.size() > kMaxBoardNameLength) return false;
  for (char c : board)
    if (!isAlnum(c) && c != '_' && c != '-' && c != '/') return false;
  return true;
}

}  // namespace engine
