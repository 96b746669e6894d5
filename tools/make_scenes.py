#!/usr/bin/env python3
"""Generates the four race scenes (assets/scenes/{city,desert,mountains,winter}.json) and the
scenery templates they use (assets/templates/Scenery/*.json).

Every scene has shared scenery (ground, sky, light, decoration, cameras, the scene controller, the
free-drive starts on a scene loop) and, for every car whose missions use the scene, an object
"Levels" + car holding one mission object per level id under a LevelManager. A mission object
carries its own track: roads, start, finish line, security points, water, checkpoint spawn
network, robots and the driving route the robots and the autopilot follow. Track sizes are
computed from the level's numbers and the car's top speed so that time limits and star
thresholds mean something.

Deterministic: fixed seeds, sorted output. Run:  python3 tools/make_scenes.py [REPO_ROOT]
"""
import json
import math
import random
import sys
from pathlib import Path

# --- the catalogue (levels and the cars' speed ratings) -------------------------------------

CARS = {  # name: speed rating (top speed = 65 * speed + 5 m/s)
    "Lamborghini": 0.8, "Audi": 0.8, "Chevrolet": 0.5, "Saleen": 0.85, "Nissan": 0.5,
    "Mustang": 0.6, "Acura": 0.9, "Aston": 0.9, "Ferrari": 1.0,
}

# car, id, gameType, scene, time limit, time per lap/checkpoint, needed, good-finish time
LEVELS = [
    ("Lamborghini", 0, "checkpoints", "city", 65, 65, 4, 30),
    ("Lamborghini", 1, "lap", "desert", 155, 155, 2, 35),
    ("Lamborghini", 2, "racing", "mountains", 0, 0, 0, 85),
    ("Lamborghini", 3, "jump", "winter", 0, 0, 0, 0),
    ("Lamborghini", 4, "lap", "winter", 120, 120, 1, 35),
    ("Lamborghini", 5, "racing", "desert", 0, 0, 0, 80),
    ("Audi", 0, "lap", "winter", 90, 90, 2, 25),
    ("Audi", 1, "racing", "desert", 0, 0, 0, 125),
    ("Audi", 2, "checkpoints", "city", 45, 25, 4, 25),
    ("Audi", 3, "jump", "mountains", 0, 0, 0, 0),
    ("Audi", 4, "racing", "winter", 0, 0, 0, 115),
    ("Audi", 5, "lap", "desert", 150, 150, 3, 35),
    ("Chevrolet", 0, "racing", "mountains", 0, 0, 0, 120),
    ("Chevrolet", 1, "lap", "desert", 85, 85, 2, 35),
    ("Chevrolet", 2, "checkpoints", "city", 90, 60, 7, 120),
    ("Chevrolet", 3, "jump", "desert", 0, 0, 0, 0),
    ("Chevrolet", 4, "lap", "winter", 100, 110, 1, 15),
    ("Chevrolet", 5, "lap", "mountains", 180, 110, 1, 15),
    ("Saleen", 0, "checkpoints", "city", 70, 40, 7, 30),
    ("Saleen", 1, "lap", "desert", 120, 120, 2, 30),
    ("Saleen", 2, "lap", "mountains", 155, 150, 2, 25),
    ("Saleen", 3, "racing", "mountains", 0, 0, 0, 150),
    ("Saleen", 4, "lap", "winter", 90, 100, 3, 30),
    ("Saleen", 5, "racing", "desert", 0, 0, 0, 190),
    ("Nissan", 0, "checkpoints", "city", 25, 20, 7, 35),
    ("Nissan", 1, "racing", "winter", 0, 0, 0, 90),
    ("Nissan", 2, "jump", "city", 0, 0, 0, 0),
    ("Nissan", 3, "lap", "desert", 150, 150, 2, 35),
    ("Nissan", 4, "jump", "mountains", 0, 0, 0, 0),
    ("Nissan", 5, "racing", "desert", 0, 0, 0, 40),
    ("Mustang", 0, "lap", "mountains", 145, 145, 3, 30),
    ("Mustang", 1, "lap", "desert", 60, 60, 3, 20),
    ("Mustang", 2, "checkpoints", "city", 40, 30, 7, 25),
    ("Mustang", 3, "racing", "mountains", 0, 0, 0, 105),
    ("Mustang", 4, "jump", "winter", 0, 0, 0, 0),
    ("Mustang", 5, "lap", "winter", 80, 70, 2, 15),
    ("Acura", 0, "checkpoints", "city", 50, 12, 13, 20),
    ("Acura", 1, "lap", "desert", 100, 100, 2, 20),
    ("Acura", 2, "racing", "mountains", 0, 0, 0, 70),
    ("Acura", 3, "racing", "desert", 0, 0, 0, 155),
    ("Acura", 4, "racing", "winter", 0, 0, 0, 120),
    ("Acura", 5, "jump", "city", 0, 0, 0, 0),
    ("Aston", 0, "lap", "mountains", 150, 150, 3, 15),
    ("Aston", 1, "lap", "mountains", 155, 155, 2, 20),
    ("Aston", 2, "checkpoints", "city", 17, 7, 16, 17),
    ("Aston", 3, "jump", "city", 0, 0, 0, 0),
    ("Aston", 4, "lap", "winter", 75, 75, 2, 10),
    ("Aston", 5, "lap", "winter", 72, 72, 2, 10),
    ("Ferrari", 0, "lap", "desert", 65, 65, 2, 20),
    ("Ferrari", 1, "lap", "desert", 101, 101, 1, 20),
    ("Ferrari", 2, "racing", "desert", 0, 0, 0, 125),
    ("Ferrari", 3, "lap", "mountains", 115, 115, 3, 25),
    ("Ferrari", 4, "lap", "winter", 65, 65, 3, 15),
    ("Ferrari", 5, "checkpoints", "city", 25, 25, 15, 10),
]

SCENES = ["city", "desert", "mountains", "winter"]

# How fast the autopilot gets round a track, as a share of the car's top speed, by scene. The
# roads are curvier (and slipperier) in some scenes. Calibrated against measured runs.
PACE = {"city": 0.45, "desert": 0.55, "mountains": 0.45, "winter": 0.40}

# Stars aimed at per mission (the star rule of the timed modes and of the race mode), so the set
# has easy and hard ones. Jump missions always give 3 stars.
def target_stars(car, level_id):
    return [3, 2, 3, 1, 2, 3][(level_id + len(car)) % 6]


def top_speed(car):
    return 65.0 * CARS[car] + 5.0


# Measured autopilot pace per mission ("Car id": average m/s for tracks, seconds per checkpoint
# for checkpoint missions), written by tools/make_scenes_calibrate.py from real runs. Missions
# without a measurement use the model above.
CALIBRATION = {}


def mission_speed(car, level_id, scene):
    return CALIBRATION.get("%s %d" % (car, level_id), top_speed(car) * PACE[scene])


# --- JSON helpers ---------------------------------------------------------------------------

def r3(v):
    return [round(float(c), 3) for c in v]


def obj(name, components=None, children=None, position=None, rotation=None, scale=None,
        tag=None, layer=None, active=None, template=None):
    o = {"name": name}
    if template:
        o["template"] = template
    if tag:
        o["tag"] = tag
    if layer:
        o["layer"] = layer
    if active is not None:
        o["active"] = active
    if position is not None:
        o["position"] = r3(position)
    if rotation is not None:
        o["rotation"] = r3(rotation)
    if scale is not None:
        o["scale"] = r3(scale)
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def mesh(kind, color, **fields):
    c = {"type": "MeshRenderer", "mesh": kind, "color": list(color)}
    for k, v in fields.items():
        c[k] = r3(v) if isinstance(v, (list, tuple)) and len(v) == 3 and k != "color" else v
    return c


def box_collider(size, trigger=False, center=None, surface=None):
    c = {"type": "BoxCollider", "size": r3(size)}
    if center is not None:
        c["center"] = r3(center)
    if trigger:
        c["isTrigger"] = True
    if surface:
        c["surface"] = surface
    return c


def ref(path):
    return {"ref": path}


def yaw_of(d):
    return math.degrees(math.atan2(d[0], d[2]))


def sub(a, b):
    return [a[0] - b[0], a[1] - b[1], a[2] - b[2]]


def add(a, b):
    return [a[0] + b[0], a[1] + b[1], a[2] + b[2]]


def mul(a, s):
    return [a[0] * s, a[1] * s, a[2] * s]


def norm(a):
    l = math.sqrt(a[0] ** 2 + a[1] ** 2 + a[2] ** 2)
    return [a[0] / l, a[1] / l, a[2] / l] if l > 1e-9 else [0, 0, 1]


def dist(a, b):
    return math.sqrt(sum((x - y) ** 2 for x, y in zip(a, b)))


# --- Catmull-Rom sampling (same curve the road tool builds) ---------------------------------

def catmull(p0, p1, p2, p3, t):
    t2, t3 = t * t, t * t * t
    return [0.5 * ((2 * b) + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 +
                   (-a + 3 * b - 3 * c + d) * t3) for a, b, c, d in zip(p0, p1, p2, p3)]


def sample_curve(points, closed, step=4.0):
    n = len(points)
    spans = n if closed else n - 1

    def at(i):
        return points[i % n] if closed else points[max(0, min(n - 1, i))]

    dense = []
    for i in range(spans):
        for k in range(24):
            dense.append(catmull(at(i - 1), at(i), at(i + 1), at(i + 2), k / 24))
    if not closed:
        dense.append(points[-1])
    out = [dense[0]]
    acc = 0.0
    for a, b in zip(dense, dense[1:] + ([dense[0]] if closed else [])):
        acc += dist(a, b)
        if acc >= step:
            out.append(b)
            acc = 0.0
    if closed and dist(out[-1], out[0]) < step * 0.5:
        out.pop()
    return out


def length_of(samples, closed):
    total = sum(dist(a, b) for a, b in zip(samples, samples[1:]))
    if closed:
        total += dist(samples[-1], samples[0])
    return total


def point_at(samples, closed, d):
    """Position and heading at distance d along the sampled curve."""
    pts = samples + ([samples[0]] if closed else [])
    acc = 0.0
    for a, b in zip(pts, pts[1:]):
        seg = dist(a, b)
        if acc + seg >= d:
            t = (d - acc) / seg if seg > 0 else 0
            return add(a, mul(sub(b, a), t)), norm(sub(b, a))
        acc += seg
    return pts[-1], norm(sub(pts[-1], pts[-2]))


# --- scene looks ----------------------------------------------------------------------------

LOOKS = {
    "city": dict(ground=(0.32, 0.33, 0.35, 1), road=(0.18, 0.18, 0.2, 1), sky_top=(0.35, 0.55, 0.85, 1),
                 horizon=(0.75, 0.82, 0.9, 1), fog=(0.7, 0.75, 0.8, 1), sun=(1, 0.97, 0.9, 1),
                 sun_rot=(50, 30, 0), ambient=(0.45, 0.45, 0.5, 1), material=0),
    "desert": dict(ground=(0.86, 0.72, 0.48, 1), road=(0.35, 0.3, 0.27, 1), sky_top=(0.3, 0.55, 0.9, 1),
                   horizon=(0.95, 0.85, 0.7, 1), fog=(0.95, 0.85, 0.7, 1), sun=(1, 0.92, 0.75, 1),
                   sun_rot=(60, -40, 0), ambient=(0.55, 0.5, 0.42, 1), material=0),
    "mountains": dict(ground=(0.3, 0.45, 0.25, 1), road=(0.22, 0.22, 0.23, 1), sky_top=(0.35, 0.4, 0.5, 1),
                      horizon=(0.6, 0.65, 0.7, 1), fog=(0.55, 0.6, 0.65, 1), sun=(0.85, 0.87, 0.95, 1),
                      sun_rot=(40, 120, 0), ambient=(0.4, 0.42, 0.45, 1), material=1),
    "winter": dict(ground=(0.92, 0.94, 0.97, 1), road=(0.4, 0.42, 0.46, 1), sky_top=(0.55, 0.65, 0.8, 1),
                   horizon=(0.85, 0.88, 0.92, 1), fog=(0.85, 0.88, 0.92, 1), sun=(0.95, 0.95, 1, 1),
                   sun_rot=(30, 200, 0), ambient=(0.6, 0.62, 0.68, 1), material=1),
}


GROUND_SURFACE = {"city": "grass", "desert": "sand", "mountains": "grass", "winter": "snow"}


def road_object(name, points, closed, look, width=12.0, banking=None):
    road = {"type": "SplineRoad", "points": [r3(p) for p in points], "width": width,
            "closed": closed, "materialType": look["material"], "embankment": 2.5, "groundLevel": 0}
    if banking:
        road["banking"] = banking
    surface = obj("Surface", components=[{"type": "SurfaceScript"}], tag="Road")
    return obj(name, components=[road], children=[obj("Marker", components=[{"type": "RoadMarker"}],
                                                      children=[surface])])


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


def road_grid(cell=50.0):
    """The road samples of the tracks built so far, bucketed in square cells."""
    grid = {}
    for line in TRACKS:
        for q in line:
            grid.setdefault((int(q[0] // cell), int(q[2] // cell)), []).append(q)
    return grid


def clear_of_roads(grid, p, reach, cell=50.0):
    """True when no road sample lies within `reach` of p (horizontally)."""
    span = int(reach // cell) + 1
    cx, cz = int(p[0] // cell), int(p[2] // cell)
    for i in range(cx - span, cx + span + 1):
        for j in range(cz - span, cz + span + 1):
            for q in grid.get((i, j), ()):
                if (p[0] - q[0]) ** 2 + (p[2] - q[2]) ** 2 < reach * reach:
                    return False
    return True


def baked_landscape(scene):
    """Hills (mountains) and dunes (desert) generated from fixed seed texts by the heightmap
    generator when the scene loads; patches whose edges fall below the ground, kept off the
    roads like the rest of the scenery."""
    if scene not in ("mountains", "desert"):
        return []
    rng = random.Random("baked-" + scene)
    grid = road_grid()

    side, height = (420.0, 90.0) if scene == "mountains" else (360.0, 28.0)
    color = [0.3, 0.44, 0.26, 1] if scene == "mountains" else [0.88, 0.74, 0.5, 1]
    items = []
    for i in range(24):
        p = [rng.uniform(-1600, 1600), 0, rng.uniform(-1600, 1600)]
        if not clear_of_roads(grid, p, side * 0.75):
            continue
        items.append(obj("Baked %s %d" % ("Hills" if scene == "mountains" else "Dunes", i),
                         position=[round(p[0] - side / 2, 2), -height * 0.15, round(p[2] - side / 2, 2)],
                         components=[{"type": "BakedTerrain", "seedText": "%s-%d" % (scene, i),
                                      "size": [side, height, side], "resolution": 65, "color": color}]))
        if len(items) == 6:
            break
    return items


def decoration(scene, rng, keep_clear):
    """Scenery that gives each scene its look, kept off the roads."""
    look = LOOKS[scene]
    items = []
    grid = road_grid()

    def clear(p, r):
        return clear_of_roads(grid, p, r + 25.0)  # the road, its shoulders and a pond beside it

    if scene == "desert":
        for i in range(40):  # mesas: flat-topped cylinders of red rock
            p = [rng.uniform(-1400, 1400), 0, rng.uniform(-1400, 1400)]
            r = rng.uniform(25, 70)
            if not clear(p, r):
                continue
            h = rng.uniform(20, 70)
            items.append(obj("Mesa %d" % i, position=[p[0], h / 2, p[2]],
                             components=[mesh("cylinder", (0.72, 0.42, 0.28, 1), radius=r, height=h),
                                         box_collider([r * 1.6, h, r * 1.6])]))
        for i in range(60):  # dunes: low flattened spheres
            p = [rng.uniform(-1500, 1500), 0, rng.uniform(-1500, 1500)]
            r = rng.uniform(20, 45)
            if not clear(p, r):
                continue
            items.append(obj("Dune %d" % i, position=[p[0], -r * 0.75, p[2]], scale=[1, 0.35, 1.4],
                             components=[mesh("sphere", (0.9, 0.76, 0.52, 1), radius=r)]))
    elif scene == "winter":
        for i in range(260):  # pines: a trunk and a cone-like stack of two cylinders
            p = [rng.uniform(-1200, 1200), 0, rng.uniform(-1200, 1200)]
            if not clear(p, 6):
                continue
            h = rng.uniform(7, 14)
            items.append(obj("Pine %d" % i, position=[p[0], 0, p[2]],
                             components=[box_collider([1, h, 1], center=[0, h / 2, 0])],
                             children=[obj("Trunk", position=[0, 1, 0], components=[
                                 mesh("cylinder", (0.35, 0.25, 0.15, 1), radius=0.4, height=2)]),
                                 obj("Crown", position=[0, h * 0.55, 0], components=[
                                     mesh("cylinder", (0.12, 0.32, 0.18, 1), radius=h * 0.22, height=h * 0.7,
                                          segments=8)]),
                                 obj("Snow", position=[0, h * 0.9, 0], components=[
                                     mesh("cylinder", (0.95, 0.96, 1, 1), radius=h * 0.1, height=h * 0.2,
                                          segments=8)])]))
    elif scene == "mountains":
        for i in range(45):  # hills and peaks
            p = [rng.uniform(-1500, 1500), 0, rng.uniform(-1500, 1500)]
            r = rng.uniform(60, 160)
            if not clear(p, r):
                continue
            items.append(obj("Hill %d" % i, position=[p[0], -r * 0.4, p[2]], scale=[1, rng.uniform(0.5, 1.1), 1],
                             components=[mesh("sphere", (0.28, 0.42, 0.24, 1), radius=r)]))
        for i in range(120):
            p = [rng.uniform(-1000, 1000), 0, rng.uniform(-1000, 1000)]
            if not clear(p, 5):
                continue
            items.append(obj("Fir %d" % i, position=[p[0], 5, p[2]],
                             components=[mesh("cylinder", (0.1, 0.28, 0.15, 1), radius=2.2, height=10,
                                              segments=8), box_collider([1, 10, 1])]))
    return items


def city_blocks(grid, block, street, rng):
    """Buildings in the blocks between the streets of the city grid."""
    items = []
    n = grid
    for i in range(n - 1):
        for j in range(n - 1):
            cx = (i + 0.5) * block - (n - 1) * block / 2
            cz = (j + 0.5) * block - (n - 1) * block / 2
            inner = block - street - 8
            for k in range(4):
                w = inner / 2 - 2
                ox = (-1 if k % 2 == 0 else 1) * inner / 4
                oz = (-1 if k < 2 else 1) * inner / 4
                h = rng.uniform(12, 60)
                shade = rng.uniform(0.45, 0.8)
                items.append(obj("Building %d-%d-%d" % (i, j, k), position=[cx + ox, h / 2, cz + oz],
                                 components=[box_collider([w, h, w]),
                                             mesh("box", (shade, shade * 0.97, shade * 0.92, 1), size=[w, h, w])]))
    return items


def city_grid(grid, block):
    nodes = []
    for j in range(grid):
        for i in range(grid):
            nodes.append([i * block - (grid - 1) * block / 2, 0.05, j * block - (grid - 1) * block / 2])
    edges = []
    for j in range(grid):
        for i in range(grid):
            k = j * grid + i
            if i + 1 < grid:
                edges += [k, k + 1]
            if j + 1 < grid:
                edges += [k, k + grid]
    return nodes, edges


def city_streets(grid, block, look):
    half = (grid - 1) * block / 2
    out = []
    for j in range(grid):
        z = j * block - half
        out.append(road_object("Street E%d" % j, [[-half - 10, 0.05, z], [half + 10, 0.05, z]], False, look, 14))
    for i in range(grid):
        x = i * block - half
        out.append(road_object("Street N%d" % i, [[x, 0.06, -half - 10], [x, 0.06, half + 10]], False, look, 14))
    return out


# --- tracks ---------------------------------------------------------------------------------

def loop_points(center, length, rng, wobble, scene):
    """A closed loop of about `length` metres: an ellipse with bumps, hills in the mountains."""
    n = 12
    aspect = rng.uniform(1.3, 1.9)
    # Perimeter of an ellipse with semi-axes a, b = a / aspect (Ramanujan).
    def perim(a):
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
        y = 0.05
        if scene == "mountains":
            y = 0.05 + 6 + 6 * math.sin(t * 2 + 0.5)
        pts.append([center[0] + a * r * math.cos(t), y, center[2] + b * r * math.sin(t)])
    # Scale the loop to the wanted length (wobble changed it).
    samples = sample_curve(pts, True)
    f = length / length_of(samples, True)
    return [[center[0] + (p[0] - center[0]) * f, p[1], center[2] + (p[2] - center[2]) * f] for p in pts]


def open_points(start, length, rng, scene, bend=0.35):
    """A winding point-to-point road of about `length` metres from `start`, heading +z."""
    seg = 90.0
    n = max(3, int(length / seg) + 1)
    pts = [list(start)]
    heading = 0.0
    for k in range(1, n + 1):
        heading += rng.uniform(-bend, bend)
        heading = max(-1.2, min(1.2, heading))
        p = pts[-1]
        y = 0.05
        if scene == "mountains":
            y = 0.05 + 8 + 8 * math.sin(k * 0.7)
        pts.append([p[0] + seg * math.sin(heading), y, p[2] + seg * math.cos(heading)])
    samples = sample_curve(pts, False)
    f = length / length_of(samples, False)
    return [[start[0] + (p[0] - start[0]) * f, p[1], start[2] + (p[2] - start[2]) * f] for p in pts]


def trigger(name, pos, yaw, size, comp, layer=None):
    return obj(name, position=pos, rotation=[0, yaw, 0], layer=layer,
               components=[box_collider(size, trigger=True), {"type": comp}])


def start_marker(pos, heading):
    return obj("Start", position=pos, rotation=[0, yaw_of(heading), 0], tag="StartPosition")


def finish_visual(pos, yaw, width):
    return obj("FinishBanner", position=[pos[0], pos[1] + 6, pos[2]], rotation=[0, yaw, 0],
               components=[mesh("box", (1, 1, 1, 1), size=[width + 2, 1.2, 0.3])],
               children=[obj("PostL", position=[-(width / 2 + 1), -3, 0],
                             components=[mesh("box", (0.8, 0.1, 0.1, 1), size=[0.4, 6, 0.4])]),
                         obj("PostR", position=[(width / 2 + 1), -3, 0],
                             components=[mesh("box", (0.8, 0.1, 0.1, 1), size=[0.4, 6, 0.4])])])


def route_object(samples, closed, speed_cap=None):
    c = {"type": "DrivingRoute", "points": [r3(p) for p in samples[::2]], "closed": closed}
    if speed_cap:
        c["maxSpeed"] = speed_cap
    return obj("Route", components=[c])


def robots(samples, closed, car, count, start_d, spacing):
    out = []
    others = [c for c in CARS if c != car]
    for k in range(count):
        d = start_d + spacing * (k + 1)
        p, h = point_at(samples, closed, d)
        side = -3.5 if k % 2 == 0 else 3.5
        right = [h[2], 0, -h[0]]
        pos = add(add(p, mul(right, side)), [0, 0.4, 0])
        name = "Robot %d" % (k + 1)
        out.append(obj(name, template="Vehicles/" + others[k % len(others)], position=pos,
                       rotation=[0, yaw_of(h), 0], layer="Robots",
                       components=[{"type": "RobotPlayerScript"},
                                   {"type": "RobotDriver", "route": ref("../Route"),
                                    "pace": round(0.72 + 0.06 * k, 2), "lane": side}]))
    return out


def lap_length(car, level, scene):
    _, lid, _, _, limit, add_t, laps, good = level
    v = mission_speed(car, lid, scene)
    stars = target_stars(car, lid)
    # Time left at the win = limit + (laps - 1) * add - laps * lap; aim it at the star band.
    left = {3: good * 1.35 + 4, 2: good * 0.82, 1: good * 0.35}[stars]
    lap = (limit + (laps - 1) * add_t - left) / laps
    # Every lap must fit in the time it has (the first in the limit alone).
    lap = min(lap, limit * 0.88, (add_t * 0.9 if laps > 1 else lap))
    return max(lap, 18.0) * v, stars


def race_length(car, level, scene):
    _, lid, _, _, _, _, _, good = level
    v = mission_speed(car, lid, scene)
    stars = target_stars(car, lid)
    # Race time counts from the scene start, so take off the 1 s spawn wait and the launch.
    taken = {3: good * 0.8, 2: good * 1.12, 1: good * 1.5}[stars] - 4.0
    return max(taken, 15.0) * v, stars


def lap_mission(car, level, scene, rng, name):
    length, stars = lap_length(car, level, scene)
    look = LOOKS[scene]
    center = [0, 0, 0]
    pts = loop_points(center, length, rng, 0.12, scene)
    samples = sample_curve(pts, True)
    total = length_of(samples, True)
    TRACKS.append(samples)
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
    kids.append(start_marker(add(sp, [0, 0.3, 0]), sh))
    kids.append(route_object(samples, True))
    kids += water_pond(samples, True, total * 0.4, scene)
    return obj(name, children=kids, active=True), {"length": round(total), "stars": stars}


def racing_mission(car, level, scene, rng, name):
    length, stars = race_length(car, level, scene)
    look = LOOKS[scene]
    start = [0, 0.05, -length / 3]
    pts = open_points(start, length + 40, rng, scene)
    samples = sample_curve(pts, False)
    total = length_of(samples, False)
    TRACKS.append(samples)
    kids = [road_object("Track", pts, False, look)]
    fin_p, fin_h = point_at(samples, False, total - 30)
    kids.append(trigger("Finish", add(fin_p, [0, 2, 0]), yaw_of(fin_h), [18, 6, 2], "FinishPositionScript"))
    kids.append(finish_visual(fin_p, yaw_of(fin_h), 12))
    sp, sh = point_at(samples, False, 10)
    kids.append(start_marker(add(sp, [0, 0.3, 0]), sh))
    kids.append(route_object(samples, False))
    kids += robots(samples, False, car, 3, 10, 9)
    kids += water_pond(samples, False, total * 0.5, scene)
    if scene == "desert":
        kids += canyon(samples, total * 0.15, min(total * 0.15 + 600, total * 0.45))
    return obj(name, children=kids, active=True), {"length": round(total - 40), "stars": stars}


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


def jump_mission(car, level, scene, rng, name):
    look = LOOKS[scene]
    x = 360.0 if scene == "city" else 0.0  # the city's course lies east of its blocks
    v = top_speed(car)
    runway = 260.0
    gap = 16.0
    ramp_len, ramp_h = 14.0, 3.2
    z0 = -200.0
    kids = []
    # Run-up road, ramp, water-filled gap, landing road to the finish.
    kids.append(road_object("Runway", [[0, 0.05, z0], [0, 0.05, z0 + runway]], False, look))
    ramp_z = z0 + runway + ramp_len / 2
    angle = math.degrees(math.atan2(ramp_h, ramp_len))
    kids.append(obj("Ramp", position=[0, ramp_h / 2 - 0.3, ramp_z], rotation=[-angle, 0, 0],
                    components=[box_collider([12, 0.6, math.hypot(ramp_len, ramp_h)]),
                                mesh("box", (0.85, 0.55, 0.1, 1), size=[12, 0.6, math.hypot(ramp_len, ramp_h)])]))
    gap_z0 = z0 + runway + ramp_len
    # The gap: the ground there is cut away by a pit of water below the road level.
    kids.append(obj("Gap", position=[0, 0.4, gap_z0 + gap / 2],
                    components=[box_collider([60, 2, gap], trigger=True), {"type": "WaterScript"},
                                mesh("box", (0.15, 0.35, 0.55, 0.85), size=[60, 0.1, gap], transparent=True)]))
    land_z = gap_z0 + gap
    kids.append(obj("Landing", position=[0, ramp_h / 2 - 0.5, land_z + 20],
                    components=[box_collider([16, ramp_h - 0.4, 40]),
                                mesh("box", look["road"], size=[16, ramp_h - 0.4, 40])]))
    kids.append(road_object("FinishRoad", [[0, ramp_h - 0.65, land_z + 40], [0, 0.05, land_z + 90],
                                           [0, 0.05, land_z + 160]], False, look))
    fz = land_z + 130
    kids.append(trigger("Finish", [0, 2, fz], 0, [18, 6, 2], "FinishPositionScript"))
    kids.append(finish_visual([0, 0.05, fz], 0, 12))
    kids.append(start_marker([0, 0.35, z0 + 10], [0, 0, 1]))
    # A route for the guidance arrow: the ramp, then the finish.
    kids.append(obj("ArrowRoute", components=[{"type": "WaypointController", "AutoFindArrow": True,
                                               "TotalWaypoints": 2}],
                    children=[obj("Waypoint 1", position=[0, 2, ramp_z],
                                  components=[box_collider([14, 6, 4], trigger=True), {"type": "Waypoint"}]),
                              obj("Waypoint 2", position=[0, 2, fz],
                                  components=[box_collider([18, 6, 4], trigger=True), {"type": "Waypoint"}])]))
    route = [[0, 0.05, z0 + 10 + 8 * k] for k in range(int((runway + ramp_len + gap + 150) / 8))]
    TRACKS.append([[p[0] + x, p[1], p[2]] for p in route])
    # A good run-up: fast enough to clear the gap, slow enough to land on the landing deck.
    kids.append(obj("Route", components=[{"type": "DrivingRoute", "points": [r3(p) for p in route],
                                          "closed": False, "jump": True, "maxSpeed": 30}]))
    return obj(name, children=kids, active=True, position=[x, 0, 0]), {"length": round(runway + gap + 150), "stars": 3}


def checkpoint_mission(car, level, scene, rng, name, grid, block):
    _, lid, _, _, limit, add_t, needed, good = level
    stars = target_stars(car, lid)
    # Seconds a checkpoint takes (a block, with its turn); the checkpoint's own bonus sets how much
    # each checkpoint gains, which gives the star band at the end.
    # The chain is random, so legs differ from run to run: plan with a margin on the measured pace.
    per_block = 1.3 * CALIBRATION.get("%s %d" % (car, lid), block / (top_speed(car) * PACE[scene]) + 2.5)
    left_goal = {3: good * 1.4 + 5, 2: good * 0.82, 1: good * 0.4}[stars]
    # left = limit + needed * (add + extra) - needed * stride * per_block
    stride = 1
    extra = (left_goal - limit) / needed - add_t + stride * per_block
    # A checkpoint never takes time away: where the level's own bonus is generous already the
    # mission is an easy one.
    extra = round(min(max(0.0, extra), 10.0), 1)
    template = checkpoint_template_name(extra)
    nodes, _ = city_grid(grid, block)
    half = (grid - 1) * block / 2
    # One-way circulation: rows alternate east/west, columns south/north; no two-way pairs, so
    # the next checkpoint never lies back where the car came from.
    rows = [1 if j % 2 == 0 else -1 for j in range(grid)]
    cols = [-1 if i % 2 == 0 else 1 for i in range(grid)]
    out = {}
    for j in range(grid):
        for i in range(grid):
            nb = []
            if 0 <= i + rows[j] < grid:
                nb.append((i + rows[j], j))
            if 0 <= j + cols[i] < grid:
                nb.append((i, j + cols[i]))
            out[(i, j)] = nb
    assert all(out.values()), "every spawn position needs a neighbour"
    kids = []
    born = []
    start_node = (1, 0)
    for j in range(grid):
        for i in range(grid):
            p = nodes[j * grid + i]
            born.append(obj("Born %d-%d" % (i, j), position=[p[0], 2.5, p[2]],
                            components=[{"type": "CheckpointBornPositionScript", "checkpointPrefab": template,
                                         "isStarter": (i, j) == start_node,
                                         "nearPositions": [ref("../Born %d-%d" % nb) for nb in out[(i, j)]]},
                                        mesh("box", (1, 1, 0, 0.3), size=[1, 1, 1], transparent=True)]))
    kids.append(obj("CheckpointNetwork", children=born))
    # Start just before the starter's intersection, heading along its row.
    sp = nodes[start_node[1] * grid + start_node[0]]
    heading = [1, 0, 0] if rows[0] > 0 else [-1, 0, 0]
    kids.append(start_marker([sp[0] - heading[0] * 30, 0.35, sp[2]], heading))
    return obj(name, children=kids, active=True), {"extra": extra, "stars": stars, "template": template}


CHECKPOINT_TEMPLATES = {}
TRACKS = []  # sampled lines of the current scene's tracks, kept free of decoration


def checkpoint_template_name(extra):
    key = ("%+.1f" % extra).replace("+", "plus").replace("-", "minus").replace(".", "_")
    name = "Scenery/Checkpoint_" + key
    CHECKPOINT_TEMPLATES[name] = extra
    return name


def checkpoint_template(extra):
    return obj("Checkpoint", components=[box_collider([16, 6, 16], trigger=True),
                                         {"type": "CheckpointScript", "timeToAdd": extra}],
               children=[obj("Ring", components=[mesh("cylinder", (0.1, 0.9, 0.2, 0.45), radius=7,
                                                      height=5, transparent=True, unlit=True)]),
                         obj("Marker", position=[0, 5, 0],
                             components=[mesh("sphere", (1, 0.85, 0.1, 1), radius=1),
                                         {"type": "PositionAnimationScript"}])])


# --- the scene ------------------------------------------------------------------------------

def display_fallback(root):
    """Until the shared race display template exists, the controls (pedals, buttons, the tilt
    hint) are taken from the driving test track so the scenes can be raced."""
    track = root / "assets" / "scenes" / "test_track.json"
    if not track.exists():
        return None
    for o in json.loads(track.read_text())["objects"]:
        if o["name"] == "RaceDisplay":
            return o
    return None


def test_track_object(root, name):
    track = root / "assets" / "scenes" / "test_track.json"
    if not track.exists():
        return None
    for o in json.loads(track.read_text())["objects"]:
        if o["name"] == name:
            return o
    return None


def fixed_objects(scene, root, display_template):
    """The scene controller, input sampler, cameras and the race display. With the shared display
    template the display brings the UI camera, the clock, the tilt hint ("Gyroscope"), the gauges
    and the popups; without it the driving test track's controls stand in."""
    out = []
    display = None if display_template else display_fallback(root)
    carried = set()  # component types the fallback display brings (one clock, one sampler)

    def collect(o):
        carried.update(c["type"] for c in o.get("components", []))
        for ch in o.get("children", []):
            collect(ch)
    if display:
        collect(display)
    if display_template:
        gyro_ref = "RaceDisplay/Gyroscope"
    else:
        gyro_ref = "RaceDisplay/gyroscope" if display else "gyroscope"
    out.append(obj("GamePlayController", components=[{"type": "GamePlayController", "gyroscope": ref(gyro_ref)}]))
    if "InputManager" not in carried:
        out.append(obj("InputManager", components=[{"type": "InputManager"}]))
    sounds = test_track_object(root, "SoundEffects")
    if sounds:
        out.append(sounds)
    out.append(obj("MainCamera", tag="MainCamera", position=[0, 6, -12],
                   components=[{"type": "Camera", "fieldOfView": 60, "farClipPlane": 1500, "depth": 0,
                                "cullingMask": ["Default", "Player", "Robots", "Water"]},
                               {"type": "VehicleCamera"}]))
    if display_template:
        out.append(obj("RaceDisplay", template="Race/Display"))
    else:
        if "TimerScript" not in carried:
            out.append(obj("Timer", components=[{"type": "TimerScript"}]))
        out.append(obj("UICamera", layer="UI", position=[0, -500, 0],
                       components=[{"type": "Camera", "orthographic": True, "orthographicSize": 0.5,
                                    "nearClipPlane": 0.1, "farClipPlane": 20, "depth": 1, "clearFlags": "Depth",
                                    "cullingMask": ["UI"]}]))
        out.append(display or obj("RaceDisplay", layer="UI", position=[0, -500, 5]))
        if not display:
            out.append(obj("gyroscope", layer="UI", active=False, position=[0, -500.3, 5],
                           components=[mesh("quad", (1, 1, 1, 0.7), size=[0.1, 0.1, 1], transparent=True)]))
        # The speed gauge's place on the display (the popups hide it by its tag).
        out.append(obj("Speedometer", tag="Speedometer", layer="UI", position=[0.62, -500.3, 5]))
    out.append(obj("Waypoint Arrow", position=[0, 2, 0],
                   components=[mesh("box", (1, 0.8, 0.1, 1), size=[0.6, 0.3, 2.2])]))
    return out


def free_mode(scene, rng, look):
    """The scene loop for free drives, with three starts on it."""
    pts = loop_points([0, 0, 900], 2200, rng, 0.15, scene)
    samples = sample_curve(pts, True)
    TRACKS.append(samples)
    total = length_of(samples, True)
    starts = []
    for k in range(3):
        p, h = point_at(samples, True, total * k / 3)
        starts.append(obj("Start %d" % (k + 1), position=add(p, [0, 0.35, 0]), rotation=[0, yaw_of(h), 0],
                          tag="StartPosition", active=False))
    return [road_object("Scene Loop", pts, True, look), obj("FreeModeStartPositionHolder", children=starts)], \
        [([0, 0, 900], 2200 / 4)]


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
        kids.append(obj("Grid %d" % (k + 1), position=add(add(p, mul(right, -3 if k == 0 else 3)), [0, 0.3, 0]),
                        rotation=[0, yaw_of(h), 0], tag="StartPosition"))
    kids.append(route_object(samples, True))
    TRACKS.append(samples)
    # Woken only in online races (OnlineContent), so offline races never see the online track.
    positions = obj("OnlinePositions", active=False, components=[{"type": "OnlinePositionsManager"}], children=kids)
    return obj("OnlineRace", components=[{"type": "OnlineContent", "content": ref("./OnlinePositions")}],
               children=[positions])


def build_scene(scene, root, display_template):
    TRACKS.clear()
    rng = random.Random("velmorine-" + scene)
    look = LOOKS[scene]
    objects = fixed_objects(scene, root, display_template)
    objects += scenery_shared(scene, rng)
    free, keep = free_mode(scene, rng, look)
    objects += free
    # Mission tracks are centred on the origin (only one is active at a time).
    keep.append(([0, 0, 0], 700))
    summary = {}
    grid, block = 6, 80.0
    if scene == "city":
        objects += city_streets(grid, block, look)
        nodes, edges = city_grid(grid, block)
        objects.append(obj("StreetNetwork", components=[{"type": "StreetNetwork",
                                                         "nodes": [r3(n) for n in nodes], "edges": edges}]))
        objects += city_blocks(grid, block, 14, rng)
    if scene == "mountains":
        objects.append(online_track(rng, look))
        keep.append(([1400, 0, -1400], 500))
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
                m, info = lap_mission(car, lv, scene, mrng, name)
            elif kind == "racing":
                m, info = racing_mission(car, lv, scene, mrng, name)
            elif kind == "jump":
                m, info = jump_mission(car, lv, scene, mrng, name)
            else:
                m, info = checkpoint_mission(car, lv, scene, mrng, name, grid, block)
            m.setdefault("components", []).append({"type": "MissionObject"})
            missions.append(m)
            summary["%s %d" % (car, lv[1])] = dict(info, type=kind)
        holder = obj("Missions", active=False, components=[{"type": "LevelManager"}], children=missions)
        objects.append(obj("Levels" + car, children=[holder]))
    objects += decoration(scene, rng, keep)
    objects += baked_landscape(scene)
    return {"objects": objects}, summary


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
    calibration = root / "tools" / "make_scenes_calibration.json"
    if calibration.exists():
        CALIBRATION.update(json.loads(calibration.read_text()))
    display_template = (root / "assets" / "templates" / "Race" / "Display.json").exists()
    scenes_dir = root / "assets" / "scenes"
    scenes_dir.mkdir(parents=True, exist_ok=True)
    report = {}
    for scene in SCENES:
        data, summary = build_scene(scene, root, display_template)
        (scenes_dir / (scene + ".json")).write_text(json.dumps(data, indent=1, sort_keys=False) + "\n")
        report[scene] = summary
    tdir = root / "assets" / "templates" / "Scenery"
    tdir.mkdir(parents=True, exist_ok=True)
    for stale in tdir.glob("Checkpoint_*.json"):
        stale.unlink()
    for name, extra in sorted(CHECKPOINT_TEMPLATES.items()):
        (root / "assets" / "templates" / (name + ".json")).write_text(
            json.dumps(checkpoint_template(extra), indent=1) + "\n")
    json.dump(report, sys.stdout, indent=1, sort_keys=True)
    print()


if __name__ == "__main__":
    main()
