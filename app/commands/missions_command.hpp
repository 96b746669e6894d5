#pragma once
// `velmorine missions`: the content report. Per mission of the catalogue: its car, level, type,
// scene and route length, the average speed each star needs as a share of the car's measured top
// speed, and how the autopilot does at skill 1 and at a casual skill, holding only the gas pedal,
// and touching nothing (also how far the car moves in its first 5 s). Per car: its top speed on
// the road and off it, and what coasting from 30 m/s costs. The races run in parallel child
// processes of this program (`race ... --json`), each with its own data directory.
#include <CLI/CLI.hpp>

namespace velmorine::app {

void addMissionsCommand(CLI::App& root);

}  // namespace velmorine::app
