#!/usr/bin/env python3
"""Measures the autopilot's pace per mission from race summaries and stores it for the scene
generator (tools/make_scenes_calibration.json), so track lengths and checkpoint bonuses follow
what a good driver really does on each track.

Input: a file of race summaries, one JSON object a line (the last line of
`velmorine race --car C --level N --driver autopilot --json`; other lines are ignored).
    python3 tools/make_scenes_calibrate.py RESULTS.jsonl
Then run tools/make_scenes.py again. Two or three rounds settle the sizes (a longer loop has
gentler curves, so it is driven faster).
"""
import json
import sys
from pathlib import Path

SPAWN_WAIT = 1.0  # seconds before the car is in the race


def measure(summary):
    kind = summary.get("gameType")
    race = max(float(summary.get("raceSeconds", 0)) - SPAWN_WAIT, 1.0)
    if summary.get("result") == "unfinished":
        return None
    if kind == "checkpoints":
        passed = int(str(summary.get("checkPointInfo", "0/0")).split("/")[0] or 0)
        return round(race / passed, 2) if passed > 0 else None
    if kind in ("lap", "racing"):
        odometer = float(summary.get("odometer", 0))
        return round(odometer / race, 2) if odometer > 10 else None
    return None


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_scenes_calibrate.py RESULTS.jsonl")
    root = Path(__file__).resolve().parent.parent
    out = root / "tools" / "make_scenes_calibration.json"
    table = json.loads(out.read_text()) if out.exists() else {}
    for line in Path(sys.argv[1]).read_text().splitlines():
        start = line.find("{")
        if start < 0:
            continue
        try:
            summary = json.loads(line[start:])
        except json.JSONDecodeError:
            continue
        value = measure(summary)
        if value is None:
            continue
        key = "%s %d" % (summary["car"], summary["level"])
        old = table.get(key)
        if old is None:
            table[key] = value
        elif summary.get("gameType") == "checkpoints":
            # Legs differ with the random chain; keep the slowest seen so the bonus stays safe.
            table[key] = max(old, value)
        else:
            table[key] = round((old + value) / 2, 2)  # damped: a resized track drives differently
    out.write_text(json.dumps(dict(sorted(table.items())), indent=1) + "\n")
    print("%d missions calibrated in %s" % (len(table), out))


if __name__ == "__main__":
    main()
