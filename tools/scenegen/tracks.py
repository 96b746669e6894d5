"""Lap and race tracks: loops and winding roads whose lengths are fitted to the level's star
times and the pace the autopilot really drives on them, with a flat start, security points,
water beside the road, robots in the races and ice on the winter roads."""
import math
import random

from . import scenery, state
from .catalogue import CARS, CASUAL_SLOWER, expert_share, seconds_for, top_speed
from .geometry import add, dist, length_of, mul, point_at, r3, sample_curve, yaw_of
from .objects import (LOOKS, box_collider, finish_visual, mesh, obj, road_object, route_object,
                      start_marker, trigger)

# The autopilot's average speed as a share of the car's top speed, by scene, until a mission has
# been measured (tools/make_scenes_calibrate.py).
PACE = {"city": 0.45, "desert": 0.6, "mountains": 0.55, "winter": 0.5}


def expert_speed(car, level_id, scene):
    return state.CALIBRATION.get("%s %d" % (car, level_id), top_speed(car) * PACE[scene])


def fitted_length(car, level):
    """Metres of route the expert drives in its share of the 3-star time. A lap race also has to
    leave a casual driver each lap in the time the clock has for it (the first lap in the limit
    alone), with a margin."""
    casual = state.CASUAL.get("%s %d" % (car, level[1]), CASUAL_SLOWER)
    seconds = seconds_for(level, 3) * expert_share(level, casual)
    _, _, kind, _, limit, add_t, laps, _ = level
    if kind == "lap":
        lap = min((limit + (k - 1) * add_t - 1.0) / k for k in range(1, laps + 1))
        seconds = min(seconds, laps * lap / (casual * 1.05))
    return seconds * expert_speed(car, level[1], level[3])


def hill(scene, k, n, closed):
    """Height of control point k: rolling in the mountains, flat elsewhere; the points around
    the start stay level, so a car standing there does not roll."""
    if scene != "mountains":
        return 0.05
    if closed:
        if k in (0, 1, n - 1, n - 2):
            k = 0
        t = 2 * math.pi * k / n
        return round(0.05 + 3 + 3 * math.sin(t * 2 + 0.5), 2)
    k = max(0, k - 2)
    return round(0.05 + 3 + 3 * math.sin(k * 0.7 - math.pi / 2), 2)


def loop_points(center, length, rng, wobble, scene, n=12):
    """A closed loop of about `length` metres: an ellipse with bumps, hills in the mountains."""
    aspect = rng.uniform(1.3, 1.9)

    def perim(a):  # of an ellipse with semi-axes a, a / aspect (Ramanujan)
        b = a / aspect
        return math.pi * (3 * (a + b) - math.sqrt((3 * a + b) * (a + 3 * b)))
    a = length / 6.0
    for _ in range(30):
        a *= length / perim(a)
    b = a / aspect
    pts = []
    for k in range(n):
        t = 2 * math.pi * k / n
        r = 1 + rng.uniform(-wobble, wobble)
        pts.append([center[0] + a * r * math.cos(t), hill(scene, k, n, True), center[2] + b * r * math.sin(t)])
    samples = sample_curve(pts, True)
    f = length / length_of(samples, True)  # the wobble changed the length
    return [[center[0] + (p[0] - center[0]) * f, p[1], center[2] + (p[2] - center[2]) * f] for p in pts]


def open_points(start, length, rng, scene, bend=0.35):
    """A winding point-to-point road of about `length` metres from `start`, heading +z; its
    first two spans are straight and level (the start grid). Its end lies well to the side of
    the straight line from the start, so the road cannot be won without steering."""
    seg = 90.0
    n = max(4, int(length / seg) + 1)
    for _ in range(100):
        pts = [list(start)]
        heading = 0.0
        for k in range(1, n + 1):
            if k > 2:
                heading += rng.uniform(-bend, bend)
                heading = max(-1.2, min(1.2, heading))
            p = pts[-1]
            pts.append([p[0] + seg * math.sin(heading), hill(scene, k, n, False), p[2] + seg * math.cos(heading)])
        if abs(pts[-1][0] - start[0]) > max(150.0, 0.08 * length):
            break
    samples = sample_curve(pts, False)
    f = length / length_of(samples, False)
    return [[start[0] + (p[0] - start[0]) * f, p[1], start[2] + (p[2] - start[2]) * f] for p in pts]


def water_pond(samples, closed, d, scene):
    """A pond beside the road: leave the road there and the car is lost. It is put where no part
    of the track comes near it (not inside a bend that the road wraps round)."""
    total = length_of(samples, closed)
    color = (0.55, 0.7, 0.85, 0.8) if scene == "winter" else (0.15, 0.35, 0.55, 0.85)
    for k in range(40):
        along = (d + k * 37.0) % total
        p, h = point_at(samples, closed, along)
        right = [h[2], 0, -h[0]]
        for side in (1, -1):
            c = add(p, mul(right, 30 * side))
            if all((q[0] - c[0]) ** 2 + (q[2] - c[2]) ** 2 > 27.0 ** 2 for q in samples):
                return [obj("Water", position=[c[0], 0.3, c[2]], rotation=[0, yaw_of(h), 0],
                            components=[box_collider([20, 2, 30], trigger=True), {"type": "WaterScript"},
                                        mesh("box", color, size=[20, 0.1, 30], transparent=True)])]
    return []


def straight_stretches(samples, closed, length, count):
    """Distances along the line where `length` metres run nearly straight (for ice, which takes
    the grip a bend needs), spread over the track."""
    total = length_of(samples, closed)
    out = []
    d = 200.0
    while d + length < total - 100 and len(out) < count:
        a, ha = point_at(samples, closed, d)
        b, hb = point_at(samples, closed, d + length)
        c, hc = point_at(samples, closed, d + length + 80)  # no bend just after it either
        if ha[0] * hb[0] + ha[2] * hb[2] > 0.995 and ha[0] * hc[0] + ha[2] * hc[2] > 0.99:
            out.append(d)
            d += total / (count + 1)
        else:
            d += 20
    return out


def ice_patches(samples, closed, rng):
    """Glossy ice across the road on a few straight stretches of the winter tracks."""
    items = []
    for k, d in enumerate(straight_stretches(samples, closed, 50, 3)):
        p, h = point_at(samples, closed, d + 25)
        items.append(obj("Ice %d" % (k + 1), position=[p[0], p[1] + 0.02, p[2]], rotation=[0, yaw_of(h), 0],
                         components=[box_collider([12, 0.04, 50], surface="ice"),
                                     mesh("box", (0.8, 0.9, 1.0, 0.75), size=[12.2, 0.04, 50],
                                          transparent=True)]))
    return items


def robots(samples, closed, car, rng, start_d):
    """Three robot cars on the grid beside and ahead of the player, from slower than a casual
    player to close to the expert's line, each keeping to its own side of the road."""
    others = [c for c in CARS if c != car]
    skills = [rng.uniform(0.5, 0.62), rng.uniform(0.72, 0.84), rng.uniform(0.9, 0.97)]
    rng.shuffle(skills)
    out = []
    for k, skill in enumerate(skills):
        d = start_d + 9 * (k + 1)
        p, h = point_at(samples, closed, d)
        side = -3.5 if k % 2 == 0 else 3.5
        right = [h[2], 0, -h[0]]
        pos = add(p, mul(right, side))
        out.append(obj("Robot %d" % (k + 1), template="Vehicles/" + others[(k + len(car)) % len(others)],
                       position=[pos[0], pos[1] + 0.2, pos[2]], rotation=[0, yaw_of(h), 0], layer="Robots",
                       components=[{"type": "RobotPlayerScript"},
                                   {"type": "RobotDriver", "route": {"ref": "../Route"},
                                    "skill": round(skill, 2), "lane": side}]))
    return out


def lap_mission(car, level, scene, rng, name):
    laps = level[6]
    length = fitted_length(car, level) / laps
    look = LOOKS[scene]
    pts = loop_points([0, 0, 0], length, rng, 0.12, scene)
    samples = sample_curve(pts, True)
    total = length_of(samples, True)
    state.TRACKS.append(samples)
    kids = [road_object("Track", pts, True, look)]
    fin_p, fin_h = point_at(samples, True, 0)
    fin_yaw = yaw_of(fin_h)
    kids.append(trigger("Finish", add(fin_p, [0, 2, 0]), fin_yaw, [16, 5, 2], "FinishPositionScript"))
    kids.append(finish_visual(fin_p, fin_yaw, 12))
    for k, frac in enumerate([0.25, 0.5, 0.75]):
        p, h = point_at(samples, True, total * frac)
        kids.append(trigger("Security %d" % (k + 1), add(p, [0, 2, 0]), yaw_of(h), [22, 6, 2],
                            "SecurityPointScript"))
    sp, sh = point_at(samples, True, total - 12)
    kids.append(start_marker(sp, sh))
    kids.append(route_object(samples, True, grip=6.0 if scene == "winter" else None))
    kids += water_pond(samples, True, total * 0.4, scene)
    if scene == "winter":
        kids += ice_patches(samples, True, rng)
    kids += scenery.beside_track(scene, [samples], rng, "Track")
    return obj(name, children=kids, active=True), {"length": round(total * laps)}


def racing_mission(car, level, scene, rng, name):
    length = fitted_length(car, level)
    look = LOOKS[scene]
    start = [0, hill(scene, 0, 0, False), -length / 3]
    # The line runs 10 m before the start and 30 m past the finish.
    pts = open_points(start, length + 40, rng, scene)
    samples = sample_curve(pts, False)
    total = length_of(samples, False)
    state.TRACKS.append(samples)
    kids = [road_object("Track", pts, False, look)]
    fin_p, fin_h = point_at(samples, False, total - 30)
    kids.append(trigger("Finish", add(fin_p, [0, 2, 0]), yaw_of(fin_h), [18, 6, 2], "FinishPositionScript"))
    kids.append(finish_visual(fin_p, yaw_of(fin_h), 12))
    sp, sh = point_at(samples, False, 10)
    kids.append(start_marker(sp, sh))
    kids.append(route_object(samples, False, grip=6.0 if scene == "winter" else None))
    kids += robots(samples, False, car, rng, 10)
    kids += water_pond(samples, False, total * 0.5, scene)
    if scene == "winter":
        kids += ice_patches(samples, False, rng)
    if scene == "desert":
        kids += canyon(samples, total * 0.15, min(total * 0.15 + 600, total * 0.45))
    kids += scenery.beside_track(scene, [samples], rng, "Track")
    return obj(name, children=kids, active=True), {"length": round(total - 40)}


def canyon(samples, start, end):
    """Red rock walls on both sides of a stretch of the desert road: the canyon road. Walls stand
    well off the tarmac and have no colliders, so they frame the road without catching cars."""
    walls = []
    d = start
    k = 0
    while d < end:
        p, h = point_at(samples, False, d)
        right = [h[2], 0, -h[0]]
        for side in (-1, 1):
            height = 28 + 10 * math.sin(d * 0.05 + side)
            c = add(p, mul(right, side * 22))
            shade = 0.62 + 0.08 * math.sin(d * 0.11 + side * 2)
            walls.append(obj("Canyon %d" % k, position=[c[0], height / 2, c[2]], rotation=[0, yaw_of(h), 0],
                             components=[mesh("box", (shade, shade * 0.55, shade * 0.38, 1), size=[14, height, 26])]))
            k += 1
        d += 24
    return walls
