"""Scenery that makes each scene a place, kept off the roads: mesas, dunes and baked dunes in the
desert, pines in the winter, hills, baked hills and firs in the mountains, buildings in the city."""
import random

from . import state
from .objects import LOOKS, box_collider, mesh, obj


def road_grid(cell=50.0):
    """The road samples of the tracks built so far, bucketed in square cells."""
    grid = {}
    for line in state.TRACKS:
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
