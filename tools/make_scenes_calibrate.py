#!/usr/bin/env python3
"""Measures the autopilot's pace per mission from the content report and stores it for the scene
generator (tools/make_scenes_calibration.json), so track lengths and checkpoint bonuses follow
what a good driver really does on each track.

    build/default/app/velmorine missions --json > REPORT.json
    python3 tools/make_scenes_calibrate.py REPORT.json
    python3 tools/make_scenes.py

Stored per mission ("Car id"): "pace", the expert's average speed over the route (m/s; for a
checkpoint mission over the chain); and "casual", how many times longer the casual autopilot
took. A resized track drives a little differently (a longer loop has
gentler bends), so new measurements are averaged with the stored ones; two or three rounds
settle the sizes.
"""
import json
import sys
from pathlib import Path

RELEASE_WAIT = 1.0  # seconds before the car is on the road


def measure(mission):
    expert = mission.get("expert", {})
    if "routeLength" not in mission or "raceSeconds" not in expert:
        return None
    driving = max(float(expert["raceSeconds"]) - RELEASE_WAIT, 1.0)
    kind = mission["type"]
    if kind == "checkpoints":
        # A lost chain still tells the pace: the checkpoints passed in the time it ran.
        passed = int(str(expert.get("progress", "0/0")).split("/")[0] or 0)
        needed = mission.get("needed") or 0
        if not passed or not needed:
            return None
        return round(float(mission["routeLength"]) * passed / needed / driving, 2)
    if expert.get("result") != "win":
        return None
    if kind in ("lap", "racing"):
        return round(float(mission["routeLength"]) / driving, 2)
    return None


def casual_ratio(mission):
    expert, casual = mission.get("expert", {}), mission.get("casual", {})
    if expert.get("result") != "win" or casual.get("result") != "win":
        return None
    if mission["type"] not in ("lap", "racing", "checkpoints"):
        return None
    return round((float(casual["raceSeconds"]) - RELEASE_WAIT) /
                 max(float(expert["raceSeconds"]) - RELEASE_WAIT, 1.0), 3)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_scenes_calibrate.py REPORT.json")
    try:
        report = json.loads(Path(sys.argv[1]).read_text())
        missions = report["missions"]
    except (OSError, ValueError, KeyError, TypeError) as e:
        sys.exit("make_scenes_calibrate.py: %s is not a content report (%s)" % (sys.argv[1], e))
    root = Path(__file__).resolve().parent.parent
    out = root / "tools" / "make_scenes_calibration.json"
    table = json.loads(out.read_text()) if out.exists() else {}
    for m in missions:
        key = "%s %d" % (m["car"], m["level"])
        entry = table.setdefault(key, {})
        for name, value in (("pace", measure(m)), ("casual", casual_ratio(m))):
            if value is None:
                continue
            old = entry.get(name)
            entry[name] = value if old is None else round((old + value) / 2, 3)
        if not entry:
            del table[key]
    out.write_text(json.dumps(dict(sorted(table.items())), indent=1) + "\n")
    print("%d missions calibrated in %s" % (len(table), out))


if __name__ == "__main__":
    main()
