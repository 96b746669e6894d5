"""What every race scene has besides its missions: the scene controller, the cameras and the race
display, the sky, the sun and the ground, the free-drive loop with its three starts, and (in the
mountains) the online race track, woken only in online races."""
import json

from . import state
from .geometry import add, length_of, mul, point_at, r3, sample_curve, yaw_of
from .objects import (GROUND_SURFACE, LOOKS, box_collider, finish_visual, mesh, obj, ref, road_object,
                      route_object, trigger)
from .tracks import loop_points


def test_track_object(root, name):
    track = root / "assets" / "scenes" / "test_track.json"
    if not track.exists():
        return None
    for o in json.loads(track.read_text())["objects"]:
        if o["name"] == name:
            return o
    return None


def fixed_objects(root):
    """The scene controller, input sampler, cameras and the race display (its template brings the
    UI camera, the clock, the tilt hint "Gyroscope", the gauges and the popups)."""
    out = [obj("GamePlayController", components=[{"type": "GamePlayController",
                                                  "gyroscope": ref("RaceDisplay/Gyroscope")}]),
           obj("InputManager", components=[{"type": "InputManager"}])]
    sounds = test_track_object(root, "SoundEffects")
    if sounds:
        out.append(sounds)
    out.append(obj("MainCamera", tag="MainCamera", position=[0, 6, -12],
                   components=[{"type": "Camera", "fieldOfView": 60, "farClipPlane": 1500, "depth": 0,
                                "cullingMask": ["Default", "Player", "Robots", "Water"]},
                               {"type": "VehicleCamera"}]))
    out.append(obj("RaceDisplay", template="Race/Display"))
    out.append(obj("Waypoint Arrow", position=[0, 2, 0],
                   components=[mesh("box", (1, 0.8, 0.1, 1), size=[0.6, 0.3, 2.2])]))
    return out


def scenery_shared(scene, rng):
    look = LOOKS[scene]
    out = []
    out.append(obj("Sky", components=[{"type": "Skybox", "topColor": list(look["sky_top"]),
                                       "horizonColor": list(look["horizon"]),
                                       "groundColor": list(look["ground"]), "fog": True,
                                       "fogColor": list(look["fog"]), "fogStart": 150,
                                       "fogEnd": 900 if scene != "mountains" else 600,
                                       "ambientColor": list(look["ambient"])}]))
    out.append(obj("Sun", rotation=look["sun_rot"],
                   components=[{"type": "Light", "color": list(look["sun"]), "intensity": 1.0,
                                "shadows": True}]))
    # The ground: one wide slab the roads lie on (they sit a little above it). Off the road it is
    # loose ground that holds a car back.
    out.append(obj("Ground", position=[0, -0.5, 0],
                   components=[box_collider([16000, 1, 16000], surface=GROUND_SURFACE[scene]),
                               mesh("box", look["ground"], size=[16000, 1, 16000])]))
    return out


def free_mode(scene, rng, look):
    """The scene loop for free drives, with three starts on it."""
    pts = loop_points([0, 0, 900], 2200, rng, 0.15, scene)
    samples = sample_curve(pts, True)
    state.TRACKS.append(samples)
    total = length_of(samples, True)
    starts = []
    for k in range(3):
        p, h = point_at(samples, True, total * k / 3)
        starts.append(obj("Start %d" % (k + 1), position=p, rotation=[0, yaw_of(h), 0],
                          tag="StartPosition", active=False))
    # The loop is woken only in free drives (FreeDriveContent): a mission's track never meets it.
    loop = road_object("Scene Loop", pts, True, look)
    loop["active"] = False
    loop["children"].append(route_object(samples, True))  # the autopilot cruises round it
    return [obj("FreeDrive", components=[{"type": "FreeDriveContent", "content": ref("./Scene Loop")}],
                children=[loop]),
            obj("FreeModeStartPositionHolder", children=starts)]


def online_track(rng, look):
    pts = loop_points([1400, 0, -1400], 1500, rng, 0.1, "mountains")
    samples = sample_curve(pts, True)
    total = length_of(samples, True)
    kids = [road_object("Online Track", pts, True, look)]
    fin_p, fin_h = point_at(samples, True, 0)
    kids.append(trigger("Finish", add(fin_p, [0, 2, 0]), yaw_of(fin_h), [16, 5, 2], "FinishPositionScript"))
    kids.append(finish_visual(fin_p, yaw_of(fin_h), 12))
    for k, frac in enumerate([0.3, 0.6, 0.85]):
        p, h = point_at(samples, True, total * frac)
        kids.append(trigger("Security %d" % (k + 1), add(p, [0, 2, 0]), yaw_of(h), [22, 6, 2],
                            "SecurityPointScript"))
    for k in range(2):
        p, h = point_at(samples, True, total - 15 - 8 * k)
        right = [h[2], 0, -h[0]]
        kids.append(obj("Grid %d" % (k + 1), position=add(p, mul(right, -3 if k == 0 else 3)),
                        rotation=[0, yaw_of(h), 0], tag="StartPosition"))
    kids.append(route_object(samples, True))
    state.TRACKS.append(samples)
    # Woken only in online races (OnlineContent), so offline races never see the online track.
    positions = obj("OnlinePositions", active=False, components=[{"type": "OnlinePositionsManager"}], children=kids)
    return obj("OnlineRace", components=[{"type": "OnlineContent", "content": ref("./OnlinePositions")}],
               children=[positions])
