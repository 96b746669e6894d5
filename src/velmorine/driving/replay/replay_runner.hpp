#pragma once
// Plays a replay back exactly and sums it up as the race runner does, so the summary can be
// compared with the recorded one (the `replay` command, and a server checking a submitted run).
// The playback runs on a scratch preference store holding the recorded settings and progress;
// the store and the settings in memory before the call are put back after it, so one process can
// check one replay after another and keeps nothing of them but the returned summary.
#include <optional>
#include <string>

#include "velmorine/catalogue/level.hpp"
#include "velmorine/driving/replay/replay_file.hpp"
#include "velmorine/driving/session/race_runner.hpp"

namespace velmorine {

struct ReplayRun {
  bool ok = false;
  std::string error;       // one line: the replay cannot be played here (content, car, level)
  std::string divergence;  // the playback stopped matching the recording ("" when it matched)
  RaceSummary summary;
  Replay replayed;  // the playback written down again
};

// `levelOverride`: the level record of a free drive (the menu's), which the replay names only by
// its game type. Needs the components of a race registered, as `runRace` does.
ReplayRun playReplay(const Replay& replay, const std::optional<Level>& levelOverride = {});

// What differs between a playback and the recording (the divergence, or the result, stars or
// race clock, compared to the bit), or with `expectTime` the clock it should end at; "" when
// nothing does.
std::string playbackMismatch(const ReplayRun& run, const ReplayHeader& recorded,
                             const std::optional<double>& expectTime = {});

}  // namespace velmorine
