#pragma once
// The result and progress sounds of the race rules, played on the scene's SoundEffects player.
// A scene without a player is logged once per race and stays silent.
namespace velmorine {

void playCheckPointSound();
void playWinSound();
void playDeathSound();

}  // namespace velmorine
