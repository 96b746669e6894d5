// Where an online player goes: the room from the lobby, and the move of a player waiting alone.
#include "velmorine/online/room_search.hpp"

#include <gtest/gtest.h>

namespace velmorine {
namespace {

using Rooms = std::vector<engine::RoomInfo>;

// Defaults describe an open two-seat room, so a test spells out only what differs. A max of 0
// stands for no limit.
engine::RoomInfo room(const char* name, int players, int max = 2, bool open = true) {
  // Braces reject an implicit narrowing from int, hence the casts; a count above 255 would wrap.
  return {name, static_cast<std::uint8_t>(players), static_cast<std::uint8_t>(max), open};
}

TEST(RoomSearch, FromTheLobbyTheFirstOpenRoomOfTheSceneWithASeat) {
  RoomSearch search;
  search.setScene("mountains");
  struct Case {
    const char* what;
    Rooms rooms;
    std::string expected;
  };
  // The scene is read from the room's name, as in "A-desert", and an empty expected string means
  // no room to join.
  const Case cases[] = {
      {"none listed", {}, ""},
      {"another scene only", {room("A-desert", 1)}, ""},
      {"a full room is skipped",
       {room("Full-mountains", 2), room("B-mountains", 1)},
       "B-mountains"},
      {"a closed room is skipped",
       {room("C-mountains", 1, 2, false), room("D-mountains", 1)},
       "D-mountains"},
      {"only full ones: create", {room("E-mountains", 2), room("F-mountains", 2)}, ""},
      {"no limit is never full", {room("G-mountains", 5, 0)}, "G-mountains"},
      {"list order decides", {room("H-mountains", 1), room("I-mountains", 1)}, "H-mountains"},
  };
  // One search serves all the rows with no refusal recorded, so the time passed can stay 0.
  for (const Case& c : cases) EXPECT_EQ(search.roomToJoin(c.rooms, 0), c.expected) << c.what;
}

TEST(RoomSearch, ARefusingRoomIsSkippedUntilItsRefusalExpires) {
  RoomSearch search;
  search.setScene("mountains");
  const Rooms rooms = {room("A-mountains", 1), room("B-mountains", 1)};
  search.refused("A-mountains", 100);
  // A new room list does not clear the refusal.
  EXPECT_EQ(search.roomToJoin(rooms, 101), "B-mountains");
  // Time is an argument, so the test needs no waiting: 0.1 s before the expiry A is still passed
  // over, 0.1 s after it A is first again.
  EXPECT_EQ(search.roomToJoin(rooms, 100 + RoomSearch::kRefusalSeconds - 0.1), "B-mountains");
  EXPECT_EQ(search.roomToJoin(rooms, 100 + RoomSearch::kRefusalSeconds + 0.1), "A-mountains");
}

TEST(RoomSearch, OfTwoPlayersWaitingAloneTheNewerRoomsPlayerMoves) {
  RoomSearch search;
  search.setScene("mountains");
  // List order stands for age, oldest first. Only the later room's player moves; if both did, they
  // would swap rooms and still be alone.
  const Rooms two = {room("Old-mountains", 1), room("New-mountains", 1)};
  EXPECT_EQ(search.roomToMoveTo(two, "New-mountains", 0), "Old-mountains");
  EXPECT_EQ(search.roomToMoveTo(two, "Old-mountains", 0), "") << "the older one stays";
  struct Case {
    const char* what;
    Rooms rooms;
    std::string expected;
  };
  // The player's own room is "Mine-mountains" in every row; without it in the list there is no
  // telling which rooms are older, so the player stays.
  const Case cases[] = {
      {"an older full room", {room("Full-mountains", 2), room("Mine-mountains", 1)}, ""},
      {"an older room of another scene", {room("X-desert", 1), room("Mine-mountains", 1)}, ""},
      {"the oldest lone room",
       {room("A-mountains", 1), room("B-mountains", 1), room("Mine-mountains", 1)},
       "A-mountains"},
      {"own room not listed (a stale list)", {room("A-mountains", 1)}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(search.roomToMoveTo(c.rooms, "Mine-mountains", 0), c.expected) << c.what;
  // This comes last because the search keeps the refusal: recorded earlier, it would stop the move
  // from New to Old expected above.
  search.refused("Old-mountains", 0);
  EXPECT_EQ(search.roomToMoveTo(two, "New-mountains", 1), "");
}

}  // namespace
}  // namespace velmorine
