#!/usr/bin/env python3
"""Generates the four race scenes (assets/scenes/{city,desert,mountains,winter}.json) and the
checkpoint templates they use (assets/templates/Scenery/Checkpoint_*.json).

Every scene has shared scenery (ground, sky, light, decoration, cameras, the scene controller, the
free-drive starts on a scene loop) and, for every car whose missions use the scene, an object
"Levels" + car holding one mission object per level id under a LevelManager. A mission object
carries its own track: roads, start, finish line, security points, water, checkpoint spawn
network, jump course, robots and the driving line the robots and the autopilot follow. Track
lengths and checkpoint bonuses are fitted to the level's numbers and to the pace the autopilot
was measured to drive on each mission (tools/make_scenes_calibration.json, written by
tools/make_scenes_calibrate.py from `velmorine missions --json`).

Deterministic: fixed seeds, sorted output. Run:  python3 tools/make_scenes.py [REPO_ROOT]
Prints a summary of the missions, and any mission that could not be fitted, as JSON.
"""
import json
import random
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # leave no caches in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent))

from scenegen import city, fixed, jsonout, jumps, scenery, state, tracks  # noqa: E402
from scenegen.catalogue import CARS, LEVELS, SCENES, load_calibration  # noqa: E402
from scenegen.objects import LOOKS, obj  # noqa: E402

# Where each scene's jump courses lie (away from its other tracks; only one is active at a time).
JUMP_ORIGIN = {"city": [1300.0, 0, 0], "desert": [0.0, 0, 0], "mountains": [0.0, 0, 0], "winter": [0.0, 0, 0]}


def build_scene(scene, root, warnings):
    state.TRACKS.clear()
    rng = random.Random("velmorine-" + scene)
    look = LOOKS[scene]
    objects = fixed.fixed_objects(root)
    objects += fixed.scenery_shared(scene, rng)
    objects += fixed.free_mode(scene, rng, look)
    summary = {}
    if scene == "city":
        objects += city.streets(look)
        objects += scenery.city(city.GRID, city.BLOCK, city.STREET, rng)
    if scene == "mountains":
        objects.append(fixed.online_track(rng, look))
    for car in CARS:
        levels = [lv for lv in LEVELS if lv[0] == car and lv[3] == scene]
        if not levels:
            continue
        missions = []
        for lv in levels:
            name = str(lv[1])
            mrng = random.Random("%s-%s-%d" % (scene, car, lv[1]))
            kind = lv[2]
            if kind == "lap":
                m, info = tracks.lap_mission(car, lv, scene, mrng, name)
            elif kind == "racing":
                m, info = tracks.racing_mission(car, lv, scene, mrng, name)
            elif kind == "jump":
                m, info = jumps.jump_mission(car, lv, scene, mrng, name, JUMP_ORIGIN[scene])
            else:
                m, info = city.checkpoint_mission(car, lv, name, warnings)
            m.setdefault("components", []).append({"type": "MissionObject"})
            missions.append(m)
            summary["%s %d" % (car, lv[1])] = dict(info, type=kind)
        holder = obj("Missions", active=False, components=[{"type": "LevelManager"}], children=missions)
        objects.append(obj("Levels" + car, children=[holder]))
    objects += scenery.decoration(scene, rng)
    objects += scenery.baked_landscape(scene)
    return {"objects": objects}, summary


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
    for key, measured in load_calibration(root).items():
        if "pace" in measured:
            state.CALIBRATION[key] = measured["pace"]
        if "casual" in measured:
            state.CASUAL[key] = measured["casual"]
    scenes_dir = root / "assets" / "scenes"
    scenes_dir.mkdir(parents=True, exist_ok=True)
    report = {}
    warnings = []
    for scene in SCENES:
        data, summary = build_scene(scene, root, warnings)
        (scenes_dir / (scene + ".json")).write_text(jsonout.dumps(data) + "\n")
        report[scene] = summary
    tdir = root / "assets" / "templates" / "Scenery"
    tdir.mkdir(parents=True, exist_ok=True)
    for stale in tdir.glob("Checkpoint_*.json"):
        stale.unlink()
    for name, extra in sorted(state.CHECKPOINT_TEMPLATES.items()):
        (root / "assets" / "templates" / (name + ".json")).write_text(
            json.dumps(city.checkpoint_template(extra), indent=1) + "\n")
    report["warnings"] = warnings
    json.dump(report, sys.stdout, indent=1, sort_keys=True)
    print()


if __name__ == "__main__":
    main()
