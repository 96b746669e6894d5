/*
 * Holds the mission rows as constant data and hands them out as a read-only view. The Levels
 * constructor scans the whole table once per group and copies the matching rows into Level
 * records, so row order within a group decides each level's index. A row's group text must match a
 * name in that constructor's group list exactly, or the row is passed over. Level names must
 * differ within a group, because a repeated name replaces the earlier entry and leaves the group
 * one level shorter.
 */
#include "velmorine/catalogue/level_table.hpp"

namespace velmorine {
namespace {

// Task text shared by the racing rows. Those rows carry zero for the time limit, the added time
// and the needed count, so the good-finish time is the one number that sets them apart. Rows are
// filled by position, so a value's place decides its meaning: in the third Audi row, 45, 25, 4, 25
// means 45 seconds at the start, 25 added per checkpoint, 4 checkpoints needed and a good finish
// at 25.
constexpr const char* kRace = "Follow the road and pass the finish line";
// Task text shared by the jump rows, which leave all four numbers at zero, the good-finish time
// included.
constexpr const char* kJump = "Drive, jump, pass the finish line";

// group, id, name, gameType, scene, description, time limit, time per lap/checkpoint,
// laps/checkpoints needed, good-finish time. The descriptions are display text only: where one
// names another lap count than its row (three do), the row is what the race counts.
constexpr LevelRow kRows[] = {
    {"Lamborghini", 0, "1 - Checkpoints", "checkpoints", "city", "Pass 4 checkpoints", 65, 65, 4,
     30},
    {"Lamborghini", 1, "2 - Lap", "lap", "desert", "Finish 2 laps on time", 155, 155, 2, 35},
    {"Lamborghini", 2, "3 - Race", "racing", "mountains", kRace, 0, 0, 0, 85},
    {"Lamborghini", 3, "4 - Jump", "jump", "winter", kJump, 0, 0, 0, 0},
    {"Lamborghini", 4, "5 - Lap", "lap", "winter", "Finish 1 lap on time", 120, 120, 1, 35},
    {"Lamborghini", 5, "6 - Race", "racing", "desert", kRace, 0, 0, 0, 80},

    {"Audi", 0, "1 - Lap", "lap", "winter", "Finish 2 laps on time", 90, 90, 2, 25},
    {"Audi", 1, "2 - Race", "racing", "desert", kRace, 0, 0, 0, 125},
    {"Audi", 2, "3 - Checkpoints", "checkpoints", "city", "Pass 4 checkpoints", 45, 25, 4, 25},
    {"Audi", 3, "4 - Jump", "jump", "mountains", kJump, 0, 0, 0, 0},
    {"Audi", 4, "5 - Race", "racing", "winter", kRace, 0, 0, 0, 115},
    {"Audi", 5, "6 - Lap", "lap", "desert", "Finish 3 laps on time", 150, 150, 3, 35},

    {"Chevrolet", 0, "1 - Race", "racing", "mountains", kRace, 0, 0, 0, 120},
    {"Chevrolet", 1, "2 - Lap", "lap", "desert", "Finish 2 laps on time", 85, 85, 2, 35},
    {"Chevrolet", 2, "3 - Checkpoints", "checkpoints", "city", "Pass 7 checkpoints", 90, 60, 7,
     120},
    {"Chevrolet", 3, "4 - Jump", "jump", "desert", kJump, 0, 0, 0, 0},
    {"Chevrolet", 4, "5 - Lap", "lap", "winter", "Finish 1 lap on time", 100, 110, 1, 15},
    {"Chevrolet", 5, "6 - Lap", "lap", "mountains", "Finish 1 lap on time", 180, 110, 1, 15},

    {"Saleen", 0, "1 - Checkpoints", "checkpoints", "city", "Pass 7 checkpoints", 70, 40, 7, 30},
    {"Saleen", 1, "2 - Lap", "lap", "desert", "Finish 2 laps on time", 120, 120, 2, 30},
    {"Saleen", 2, "3 - Lap", "lap", "mountains", "Finish 2 laps on time", 155, 150, 2, 25},
    {"Saleen", 3, "4 - Race", "racing", "mountains", kRace, 0, 0, 0, 150},
    {"Saleen", 4, "5 - Lap", "lap", "winter", "Finish 3 laps on time", 90, 100, 3, 30},
    {"Saleen", 5, "6 - Race", "racing", "desert", kRace, 0, 0, 0, 190},

    {"Nissan", 0, "1 - Checkpoints", "checkpoints", "city", "Pass 7 checkpoints", 25, 20, 7, 35},
    {"Nissan", 1, "2 - Race", "racing", "winter", kRace, 0, 0, 0, 90},
    {"Nissan", 2, "3 - Jump", "jump", "city", kJump, 0, 0, 0, 0},
    {"Nissan", 3, "4 - Lap", "lap", "desert", "Finish 2 laps on time", 150, 150, 2, 35},
    {"Nissan", 4, "5 - Jump", "jump", "mountains", kJump, 0, 0, 0, 0},
    {"Nissan", 5, "6 - Race", "racing", "desert", kRace, 0, 0, 0, 40},

    {"Mustang", 0, "1 - Lap", "lap", "mountains", "Finish 3 laps on time", 145, 145, 3, 30},
    {"Mustang", 1, "2 - Lap", "lap", "desert", "Finish 3 laps on time", 60, 60, 3, 20},
    {"Mustang", 2, "3 - Checkpoints", "checkpoints", "city", "Pass 7 checkpoints", 40, 30, 7, 25},
    {"Mustang", 3, "4 - Race", "racing", "mountains", kRace, 0, 0, 0, 105},
    {"Mustang", 4, "5 - Jump", "jump", "winter", kJump, 0, 0, 0, 0},
    {"Mustang", 5, "6 - Lap", "lap", "winter", "Finish 2 laps on time", 80, 70, 2, 15},

    {"Acura", 0, "1 - Checkpoints", "checkpoints", "city", "Pass 13 checkpoints", 50, 12, 13, 20},
    {"Acura", 1, "2 - Lap", "lap", "desert", "Finish 2 laps on time", 100, 100, 2, 20},
    {"Acura", 2, "3 - Race", "racing", "mountains", kRace, 0, 0, 0, 70},
    {"Acura", 3, "4 - Race", "racing", "desert", kRace, 0, 0, 0, 155},
    {"Acura", 4, "5 - Race", "racing", "winter", kRace, 0, 0, 0, 120},
    {"Acura", 5, "6 - Jump", "jump", "city", kJump, 0, 0, 0, 0},

    {"Aston", 0, "1 - Lap", "lap", "mountains", "Finish 3 laps on time", 150, 150, 3, 15},
    {"Aston", 1, "2 - Lap", "lap", "mountains", "Finish 3 laps on time", 155, 155, 2, 20},
    {"Aston", 2, "3 - Checkpoints", "checkpoints", "city", "Pass 16 checkpoints", 17, 7, 16, 17},
    {"Aston", 3, "4 - Jump", "jump", "city", kJump, 0, 0, 0, 0},
    {"Aston", 4, "5 - Lap", "lap", "winter", "Finish 2 laps on time", 75, 75, 2, 10},
    {"Aston", 5, "6 - Lap", "lap", "winter", "Finish 2 laps on time", 72, 72, 2, 10},

    {"Ferrari", 0, "1 - Lap", "lap", "desert", "Finish 3 laps on time", 65, 65, 2, 20},
    {"Ferrari", 1, "2 - Lap", "lap", "desert", "Finish 2 laps on time", 101, 101, 1, 20},
    {"Ferrari", 2, "3 - Race", "racing", "desert", kRace, 0, 0, 0, 125},
    {"Ferrari", 3, "4 - Lap", "lap", "mountains", "Finish 3 laps on time", 115, 115, 3, 25},
    {"Ferrari", 4, "5 - Lap", "lap", "winter", "Finish 3 lap on time", 65, 65, 3, 15},
    {"Ferrari", 5, "6 - Checkpoints", "checkpoints", "city", "Pass 15 checkpoints", 25, 25, 15, 10},
};

}  // namespace

// The array and its string literals live as long as the program, so the span and the pointers in
// its rows never dangle. Its length follows the array, so a new row needs no count changed here.
// The star total's upper bound does depend on it: 9 groups of 6 levels at 3 stars each make 162,
// the value of PlayerModel::kMaxTotalStars.
std::span<const LevelRow> levelTable() { return kRows; }

}  // namespace velmorine
