#pragma once
// Choices the races that follow are run with that are not the player's settings: kept here, below
// the weather module that acts on them, so that a replay can note and restore them.
namespace velmorine {

// Who decides the weather of the races that follow: the roll (the game's way), or always dry, or
// always the scene's weather (for trying every scene and weather from the command line). The
// roll is drawn in every case, so the rest of a seeded race stays the same.
enum class WeatherChoice { Roll = 0, Dry = 1, Always = 2 };
void setWeatherChoice(WeatherChoice choice);
WeatherChoice weatherChoice();

}  // namespace velmorine
