#pragma once
// The numbers of the driving input: how a tilt angle becomes a steering target, how fast the
// smoothed steering follows its target for each control type, and the steering-wheel gain.
#include "velmorine/catalogue/game_settings.hpp"

namespace velmorine::input_shaping {

// Roll angle in degrees brought into -180..180 (one turn back toward zero when beyond).
float normaliseRoll(float degrees);

// Steering target of a tilt of `rollDegrees` (clockwise negative): roll / -42 beyond 25 degrees,
// roll / -75 within, clamped to -1..1. So -30 gives 0.714 and full lock is reached at 42 degrees.
float tiltTarget(float rollDegrees);

// Smoothing time of the steering: 0.1 s toward a target of 0; otherwise 0.1 s with tilt, 0.57 s
// with the left/right buttons and 0.25 s with the wheel or no control type.
float smoothTime(GameSettings::controlType type, float target);

// Steering-wheel target change per pixel of horizontal finger movement: coarse (0.25) once the
// smoothed steering is beyond 0.22 either way, fine (0.055) near the centre.
float wheelGain(float smoothedRoll);

}  // namespace velmorine::input_shaping
