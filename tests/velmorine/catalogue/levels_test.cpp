/*
 * Compares the level catalogue with a hand-typed table and checks how levels are looked up and how
 * the player's level number persists. Look-ups go through a current group: setGroup selects it by
 * name, then getByIndex picks a level inside it, so the order of those calls matters. The level
 * number lives in the preference store under "Level", apart from the group selection. The fixture
 * resets the engine and installs an empty store before each test, so neither a group nor a number
 * carries over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velmorine/catalogue/fresh_state.hpp"
#include "velmorine/catalogue/levels.hpp"

namespace velmorine {
namespace {

using testing::FreshCatalogue;
using LevelsTest = FreshCatalogue;

// One expected level. Rows are matched to the catalogue by group and id; the other fields are what
// the level found there must hold.
struct ExpectedLevel {
  const char* group;
  // Position within the group, 0 to 5, starting again at 0 for the next group; also the index
  // passed to getByIndex.
  int id;
  // Starts with id + 1, so id 2 of Audi is "3 - Checkpoints".
  const char* name;
  const char* gameType;
  const char* scene;
  const char* description;
  // Zero in the racing and jump rows, set in the lap and checkpoints rows.
  float gameTimeLimit;
  // Zero in the same rows as gameTimeLimit, but otherwise free to differ from it: Audi 2 has a
  // limit of 45 and adds 25.
  float checkPointTimeToAdd;
  // In checkpoints rows this is the number the description names, such as 13 for Acura 0; racing
  // and jump rows have 0.
  int neededCheckpointsCount;
  // Zero only in the jump rows; racing rows have one although they have no time limit.
  float goodFinishTime;
};

// The mission table as the game designers wrote it, typed independently of the program's table.
const std::vector<ExpectedLevel> kExpected = {
    {"Lamborghini", 0, "1 - Checkpoints", "checkpoints", "city", "Pass 4 checkpoints", 65, 65, 4,
     30},
    {"Lamborghini", 1, "2 - Lap", "lap", "desert", "Finish 2 laps on time", 155, 155, 2, 35},
    {"Lamborghini", 2, "3 - Race", "racing", "mountains",
     "Follow the road and pass the finish line", 0, 0, 0, 85},
    {"Lamborghini", 3, "4 - Jump", "jump", "winter", "Drive, jump, pass the finish line", 0, 0, 0,
     0},
    {"Lamborghini", 4, "5 - Lap", "lap", "winter", "Finish 1 lap on time", 120, 120, 1, 35},
    {"Lamborghini", 5, "6 - Race", "racing", "desert", "Follow the road and pass the finish line",
     0, 0, 0, 80},
    {"Audi", 0, "1 - Lap", "lap", "winter", "Finish 2 laps on time", 90, 90, 2, 25},
    {"Audi", 1, "2 - Race", "racing", "desert", "Follow the road and pass the finish line", 0, 0, 0,
     125},
    {"Audi", 2, "3 - Checkpoints", "checkpoints", "city", "Pass 4 checkpoints", 45, 25, 4, 25},
    {"Audi", 3, "4 - Jump", "jump", "mountains", "Drive, jump, pass the finish line", 0, 0, 0, 0},
    {"Audi", 4, "5 - Race", "racing", "winter", "Follow the road and pass the finish line", 0, 0, 0,
     115},
    {"Audi", 5, "6 - Lap", "lap", "desert", "Finish 3 laps on time", 150, 150, 3, 35},
    {"Chevrolet", 0, "1 - Race", "racing", "mountains", "Follow the road and pass the finish line",
     0, 0, 0, 120},
    {"Chevrolet", 1, "2 - Lap", "lap", "desert", "Finish 2 laps on time", 85, 85, 2, 35},
    {"Chevrolet", 2, "3 - Checkpoints", "checkpoints", "city", "Pass 7 checkpoints", 90, 60, 7,
     120},
    {"Chevrolet", 3, "4 - Jump", "jump", "desert", "Drive, jump, pass the finish line", 0, 0, 0, 0},
    {"Chevrolet", 4, "5 - Lap", "lap", "winter", "Finish 1 lap on time", 100, 110, 1, 15},
    {"Chevrolet", 5, "6 - Lap", "lap", "mountains", "Finish 1 lap on time", 180, 110, 1, 15},
    {"Saleen", 0, "1 - Checkpoints", "checkpoints", "city", "Pass 7 checkpoints", 70, 40, 7, 30},
    {"Saleen", 1, "2 - Lap", "lap", "desert", "Finish 2 laps on time", 120, 120, 2, 30},
    {"Saleen", 2, "3 - Lap", "lap", "mountains", "Finish 2 laps on time", 155, 150, 2, 25},
    {"Saleen", 3, "4 - Race", "racing", "mountains", "Follow the road and pass the finish line", 0,
     0, 0, 150},
    {"Saleen", 4, "5 - Lap", "lap", "winter", "Finish 3 laps on time", 90, 100, 3, 30},
    {"Saleen", 5, "6 - Race", "racing", "desert", "Follow the road and pass the finish line", 0, 0,
     0, 190},
    {"Nissan", 0, "1 - Checkpoints", "checkpoints", "city", "Pass 7 checkpoints", 25, 20, 7, 35},
    {"Nissan", 1, "2 - Race", "racing", "winter", "Follow the road and pass the finish line", 0, 0,
     0, 90},
    {"Nissan", 2, "3 - Jump", "jump", "city", "Drive, jump, pass the finish line", 0, 0, 0, 0},
    {"Nissan", 3, "4 - Lap", "lap", "desert", "Finish 2 laps on time", 150, 150, 2, 35},
    {"Nissan", 4, "5 - Jump", "jump", "mountains", "Drive, jump, pass the finish line", 0, 0, 0, 0},
    {"Nissan", 5, "6 - Race", "racing", "desert", "Follow the road and pass the finish line", 0, 0,
     0, 40},
    {"Mustang", 0, "1 - Lap", "lap", "mountains", "Finish 3 laps on time", 145, 145, 3, 30},
    {"Mustang", 1, "2 - Lap", "lap", "desert", "Finish 3 laps on time", 60, 60, 3, 20},
    {"Mustang", 2, "3 - Checkpoints", "checkpoints", "city", "Pass 7 checkpoints", 40, 30, 7, 25},
    {"Mustang", 3, "4 - Race", "racing", "mountains", "Follow the road and pass the finish line", 0,
     0, 0, 105},
    {"Mustang", 4, "5 - Jump", "jump", "winter", "Drive, jump, pass the finish line", 0, 0, 0, 0},
    {"Mustang", 5, "6 - Lap", "lap", "winter", "Finish 2 laps on time", 80, 70, 2, 15},
    {"Acura", 0, "1 - Checkpoints", "checkpoints", "city", "Pass 13 checkpoints", 50, 12, 13, 20},
    {"Acura", 1, "2 - Lap", "lap", "desert", "Finish 2 laps on time", 100, 100, 2, 20},
    {"Acura", 2, "3 - Race", "racing", "mountains", "Follow the road and pass the finish line", 0,
     0, 0, 70},
    {"Acura", 3, "4 - Race", "racing", "desert", "Follow the road and pass the finish line", 0, 0,
     0, 155},
    {"Acura", 4, "5 - Race", "racing", "winter", "Follow the road and pass the finish line", 0, 0,
     0, 120},
    {"Acura", 5, "6 - Jump", "jump", "city", "Drive, jump, pass the finish line", 0, 0, 0, 0},
    {"Aston", 0, "1 - Lap", "lap", "mountains", "Finish 3 laps on time", 150, 150, 3, 15},
    {"Aston", 1, "2 - Lap", "lap", "mountains", "Finish 3 laps on time", 155, 155, 2, 20},
    {"Aston", 2, "3 - Checkpoints", "checkpoints", "city", "Pass 16 checkpoints", 17, 7, 16, 17},
    {"Aston", 3, "4 - Jump", "jump", "city", "Drive, jump, pass the finish line", 0, 0, 0, 0},
    {"Aston", 4, "5 - Lap", "lap", "winter", "Finish 2 laps on time", 75, 75, 2, 10},
    {"Aston", 5, "6 - Lap", "lap", "winter", "Finish 2 laps on time", 72, 72, 2, 10},
    {"Ferrari", 0, "1 - Lap", "lap", "desert", "Finish 3 laps on time", 65, 65, 2, 20},
    {"Ferrari", 1, "2 - Lap", "lap", "desert", "Finish 2 laps on time", 101, 101, 1, 20},
    {"Ferrari", 2, "3 - Race", "racing", "desert", "Follow the road and pass the finish line", 0, 0,
     0, 125},
    {"Ferrari", 3, "4 - Lap", "lap", "mountains", "Finish 3 laps on time", 115, 115, 3, 25},
    {"Ferrari", 4, "5 - Lap", "lap", "winter", "Finish 3 lap on time", 65, 65, 3, 15},
    {"Ferrari", 5, "6 - Checkpoints", "checkpoints", "city", "Pass 15 checkpoints", 25, 25, 15, 10},
};

// The first hint depends on the game type alone, so it is worked out here instead of being typed
// into each row. A type without a hint, such as "jump", gives an empty string.
std::string expectedHint(const std::string& gameType) {
  if (gameType == "lap") return "Finishing each lap gives additional time";
  if (gameType == "checkpoints") return "Each checkpoint will give more time";
  if (gameType == "racing") return "Be fast to get more stars";
  return "";
}

// Checks in both directions: the group list and the sizes rule out extra levels, and the row loop
// then finds each expected level at its place.
TEST_F(LevelsTest, EveryRowMatchesTheMissionTable) {
  Levels& levels = Levels::instance();
  // Nine groups of six levels. A row lost from the table above would otherwise just go unchecked.
  ASSERT_EQ(kExpected.size(), 54u);

  // Groups in table order, six levels each, in id order.
  std::vector<std::string> groupOrder;
  for (const auto& [name, group] : levels.groups()) {
    groupOrder.push_back(name);
    EXPECT_EQ(group.size(), 6u) << name;
  }
  // Compared as a sequence, so order counts: groups kept sorted by name would put Acura first and
  // fail.
  EXPECT_EQ(groupOrder,
            (std::vector<std::string>{"Lamborghini", "Audi", "Chevrolet", "Saleen", "Nissan",
                                      "Mustang", "Acura", "Aston", "Ferrari"}));

  for (const ExpectedLevel& row : kExpected) {
    SCOPED_TRACE(std::string(row.group) + " " + std::to_string(row.id));
    // Has to come before getByIndex, which looks only in the current group.
    levels.setGroup(row.group);
    const Level* level = levels.getByIndex(row.id);
    // Ends the whole test at the first missing level, because the checks below read through the
    // pointer.
    ASSERT_NE(level, nullptr);
    // Shows that position and id agree, which lets the table use one number for both.
    EXPECT_EQ(level->id, row.id);
    EXPECT_EQ(level->name, row.name);
    EXPECT_EQ(level->gameType, row.gameType);
    EXPECT_EQ(level->scene, row.scene);
    EXPECT_EQ(level->description, row.description);
    EXPECT_EQ(level->hintMessage1, expectedHint(row.gameType));
    // No level has a second hint, whatever its game type.
    EXPECT_EQ(level->hintMessage2, "");
    EXPECT_FLOAT_EQ(level->gameTimeLimit, row.gameTimeLimit);
    EXPECT_FLOAT_EQ(level->checkPointTimeToAdd, row.checkPointTimeToAdd);
    EXPECT_EQ(level->neededCheckpointsCount, row.neededCheckpointsCount);
    EXPECT_FLOAT_EQ(level->goodFinishTime, row.goodFinishTime);
  }
}

// Walks one Levels object through no group, a known one, another known one, an unknown one and a
// known one again, so each step also shows that nothing of the previous selection remains.
TEST_F(LevelsTest, LookUpsNeedAKnownGroupAndAnIndexWithinIt) {
  Levels& levels = Levels::instance();
  EXPECT_EQ(levels.getByIndex(0), nullptr);  // no group before the first setGroup
  EXPECT_EQ(levels.getLevels(), nullptr);

  levels.setGroup("Saleen");
  const Level* first = levels.getByIndex(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name, "1 - Checkpoints");
  EXPECT_EQ(first->neededCheckpointsCount, 7);
  EXPECT_FLOAT_EQ(first->gameTimeLimit, 70);
  EXPECT_FLOAT_EQ(first->checkPointTimeToAdd, 40);
  EXPECT_FLOAT_EQ(first->goodFinishTime, 30);
  // Six levels make 5 the last valid index; 6 is the first past the end, and -1 is checked because
  // the index is signed.
  EXPECT_EQ(levels.getByIndex(6), nullptr);
  EXPECT_EQ(levels.getByIndex(-1), nullptr);

  // Changing the group changes what the same object returns, with no reset in between.
  levels.setGroup("Aston");
  ASSERT_NE(levels.getByIndex(2), nullptr);
  EXPECT_EQ(levels.getByIndex(2)->name, "3 - Checkpoints");
  EXPECT_FLOAT_EQ(levels.getByIndex(2)->gameTimeLimit, 17);
  EXPECT_FLOAT_EQ(levels.getByIndex(2)->goodFinishTime, 17);

  levels.setGroup("Bugatti");  // unknown: no current group at all, not the previous one
  EXPECT_EQ(levels.getByIndex(0), nullptr);
  // An unknown name does no lasting harm: the next known group works as usual.
  levels.setGroup("Audi");
  ASSERT_NE(levels.getByIndex(0), nullptr);
  EXPECT_EQ(levels.getByIndex(0)->name, "1 - Lap");
}

// Follows the number across two program runs, using a restart that clears memory but keeps the
// store.
TEST_F(LevelsTest, LevelNumberIsStoredOnTheFirstRunAndKeptAfterwards) {
  EXPECT_FALSE(engine::Preferences::hasKey("Level"));
  // Called for its effect: the first use of the catalogue writes the starting number.
  Levels::instance();
  // The fallback of -1 tells a stored 1 from a missing key.
  EXPECT_EQ(engine::Preferences::getInt("Level", -1), 1);
  EXPECT_EQ(Levels::getCurrentLevelID(), 1);
  Levels::increaseLevel();
  Levels::increaseLevel();
  // Two increases take 1 to 3, and the store has the result at once, with no separate save call.
  EXPECT_EQ(engine::Preferences::getInt("Level", -1), 3);

  testing::restartCatalogue();  // next run
  // Start-up runs again here but now finds a stored number; writing the starting 1 unconditionally
  // would lose the player's 3.
  Levels::instance();
  EXPECT_EQ(Levels::getCurrentLevelID(), 3);
  // Sets the number outright, so it can jump from 3 to 9, and it reaches the store just as
  // directly.
  Levels::setLevel(9);
  EXPECT_EQ(engine::Preferences::getInt("Level", -1), 9);
}

}  // namespace
}  // namespace velmorine
