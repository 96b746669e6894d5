"""Scenery that makes each scene a place, kept off the roads: in the city, buildings of many
heights with windows and roofs, pavements, street lamps, benches, road markings and parks; in the
desert, dunes, mesas, rock fields and cacti; in the mountains, hills and forests of firs and rocks;
in winter, pines, snow banks along the roads and a frozen lake. It is drawn as few merged meshes
("parts" meshes, one per patch of ground) and what a car can hit carries plain box colliders."""
import math
import random

from . import state
from .objects import box_collider, mesh, obj

PATCH = 500.0  # metres a side of the ground one merged mesh covers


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


def r(v, n=2):
    return [round(float(c), n) for c in v]


def part(shape, pos, color, **fields):
    p = {"shape": shape, "position": r(pos)}
    for k in ("size", "rotation", "scale"):
        if k in fields:
            p[k] = r(fields[k])
    for k in ("radius", "height"):
        if k in fields:
            p[k] = round(float(fields[k]), 2)
    if "segments" in fields:
        p["segments"] = fields["segments"]
    p["color"] = r(color, 3)
    return p


class Patches:
    """Parts sorted into patches of ground, and box colliders beside them."""

    def __init__(self, name, cast_shadows=True):
        self.name = name
        self.cast_shadows = cast_shadows
        self.parts = {}
        self.colliders = {}

    def key(self, pos):
        return (int(math.floor(pos[0] / PATCH)), int(math.floor(pos[2] / PATCH)))

    def add(self, p):
        self.parts.setdefault(self.key(p["position"]), []).append(p)

    def solid(self, pos, size, yaw=0.0):
        """A box collider of `size` centred at `pos` (turned about y only by whole quarter turns:
        colliders sit on their patch's object, which is not turned)."""
        if round(yaw / 90) % 2:
            size = [size[2], size[1], size[0]]
        self.colliders.setdefault(self.key(pos), []).append((pos, size))

    def objects(self):
        out = []
        for k in sorted(set(self.parts) | set(self.colliders)):
            comps = []
            if k in self.parts:
                m = {"type": "MeshRenderer", "mesh": "parts", "color": [1, 1, 1, 1], "parts": self.parts[k]}
                if not self.cast_shadows:
                    m["castShadows"] = False
                comps.append(m)
            for pos, size in self.colliders.get(k, []):
                comps.append(box_collider(size, center=pos))
            out.append(obj("%s %d,%d" % (self.name, k[0], k[1]), components=comps))
        return out


def scatter(rng, grid, count, extent, reach, center=(0.0, 0.0)):
    """Up to `count` places within `extent` of `center`, `reach` clear of every road."""
    out = []
    for _ in range(count):
        p = [center[0] + rng.uniform(-extent, extent), 0, center[1] + rng.uniform(-extent, extent)]
        if clear_of_roads(grid, p, reach):
            out.append(p)
    return out


def shade(color, k):
    return [min(1.0, c * k) for c in color[:3]]


# --- the city ----------------------------------------------------------------------------------

def city(grid_n, block, street, rng):
    """Blocks between the streets: towers, rows of houses and parks, pavements round every block,
    lamps along the streets, markings on them."""
    half = (grid_n - 1) * block / 2
    buildings = Patches("City buildings")
    furniture = Patches("Street furniture", cast_shadows=False)
    markings = Patches("Road markings", cast_shadows=False)
    walls = [(0.62, 0.6, 0.56), (0.72, 0.66, 0.58), (0.55, 0.5, 0.46), (0.78, 0.76, 0.72), (0.6, 0.63, 0.66),
             (0.7, 0.55, 0.45)]
    glass = (0.22, 0.3, 0.38)
    pave = 4.0
    inner = block - street  # a block between the kerbs
    for bi in range(grid_n - 1):
        for bj in range(grid_n - 1):
            cx = (bi + 0.5) * block - half
            cz = (bj + 0.5) * block - half
            # Pavement: a raised ring round the block, solid so the kerb is a kerb.
            for side in range(4):
                horizontal = side < 2
                sign = 1 if side % 2 == 0 else -1
                size = [inner, 0.15, pave] if horizontal else [pave, 0.15, inner - 2 * pave]
                at = [cx, 0.075, cz + sign * (inner - pave) / 2] if horizontal else \
                    [cx + sign * (inner - pave) / 2, 0.075, cz]
                buildings.add(part("box", at, (0.62, 0.62, 0.6), size=size))
                buildings.solid(at, size)
            lot = inner - 2 * pave - 2
            kind = rng.random()
            if kind < 0.12:
                park(buildings, furniture, rng, cx, cz, lot)
            elif kind < 0.45:
                towers(buildings, rng, cx, cz, lot, walls, glass)
            else:
                row_houses(buildings, rng, cx, cz, lot, walls, glass)
    lamps_and_markings(furniture, markings, rng, grid_n, block, street, half)
    return buildings.objects() + furniture.objects() + markings.objects()


def building(patches, rng, at, w, d, h, wall, glass, roof="flat"):
    """A building standing at `at` (its foot): walls, a band of windows on every floor, a roof."""
    x, z = at[0], at[2]
    patches.add(part("box", [x, h / 2, z], wall, size=[w, h, d]))
    patches.solid([x, h / 2, z], [w, h, d])
    # A band of windows on every floor, or on some of them (at most four) on a tall building.
    floors = int((h - 2.8) // 3.4)
    step = max(1, math.ceil(floors / 4))
    for k in range(0, floors, step):
        patches.add(part("box", [x, 2.9 + 3.4 * k, z], glass, size=[w + 0.12, 1.4, d + 0.12]))
    if roof == "pitched":
        patches.add(part("cone", [x, h + min(w, d) * 0.25, z], (0.45, 0.22, 0.18), radius=min(w, d) * 0.72,
                         height=min(w, d) * 0.5, segments=4, rotation=[0, 45, 0]))
    else:
        patches.add(part("box", [x, h + 0.4, z], shade(wall, 1.12), size=[w + 0.3, 0.8, d + 0.3]))
        if rng.random() < 0.7:
            patches.add(part("box", [x + rng.uniform(-w / 4, w / 4), h + 1.3, z + rng.uniform(-d / 4, d / 4)],
                             (0.5, 0.52, 0.55), size=[w * 0.25, 1.8, d * 0.25]))


def towers(patches, rng, cx, cz, lot, walls, glass):
    """Four buildings of very different heights, one to a quarter of the block."""
    q = lot / 2
    for k in range(4):
        ox = (-1 if k % 2 == 0 else 1) * q / 2
        oz = (-1 if k < 2 else 1) * q / 2
        w, d = q - rng.uniform(3, 8), q - rng.uniform(3, 8)
        h = rng.choice([rng.uniform(14, 26), rng.uniform(26, 48), rng.uniform(48, 90)])
        building(patches, rng, [cx + ox, 0, cz + oz], w, d, h, rng.choice(walls), glass)


def row_houses(patches, rng, cx, cz, lot, walls, glass):
    """Two rows of narrower houses along the block's long sides, with a yard between them."""
    n = rng.choice([3, 4, 5])
    along = lot / n
    for side in (-1, 1):
        for k in range(n):
            x = cx - lot / 2 + along * (k + 0.5)
            w, d = along - rng.uniform(1, 3), lot * 0.38
            h = rng.uniform(8, 22)
            roof = "pitched" if h < 13 and rng.random() < 0.6 else "flat"
            building(patches, rng, [x, 0, cz + side * (lot / 2 - d / 2)], w, d, h, rng.choice(walls), glass, roof)


def park(patches, furniture, rng, cx, cz, lot):
    patches.add(part("box", [cx, 0.16, cz], (0.3, 0.5, 0.25), size=[lot, 0.02, lot]))
    for _ in range(rng.randint(10, 18)):
        x, z = cx + rng.uniform(-lot / 2 + 4, lot / 2 - 4), cz + rng.uniform(-lot / 2 + 4, lot / 2 - 4)
        tree(patches, rng, [x, 0, z], leafy=True)
    for k in range(4):  # benches by the paths
        x, z = cx + (k - 1.5) * lot / 5, cz + (lot / 2 - 6) * (1 if k % 2 else -1)
        furniture.add(part("box", [x, 0.45, z], (0.45, 0.3, 0.18), size=[1.8, 0.12, 0.5]))
        furniture.add(part("box", [x, 0.75, z + 0.22], (0.45, 0.3, 0.18), size=[1.8, 0.5, 0.08]))


def lamps_and_markings(furniture, markings, rng, grid_n, block, street, half):
    white = (0.92, 0.92, 0.88)
    for k in range(grid_n):
        c = k * block - half
        for m in range(grid_n - 1):
            a = m * block - half
            # A centre line between intersections, along x (rows) and z (columns).
            run = block - street - 8
            markings.add(part("box", [a + block / 2, 0.07, c], white, size=[run, 0.02, 0.25]))
            markings.add(part("box", [c, 0.08, a + block / 2], white, size=[0.25, 0.02, run]))
            # Stop lines before each intersection.
            for end, s in ((a + street / 2 + 1, 1), (a + block - street / 2 - 1, -1)):
                markings.add(part("box", [end, 0.07, c - s * street / 4], white, size=[0.4, 0.02, street / 2 - 1]))
                markings.add(part("box", [c + s * street / 4, 0.08, end], white, size=[street / 2 - 1, 0.02, 0.4]))
            # Street lamps on the pavements, both sides, leaning over the street, and a bin now
            # and then.
            for along, side in ((block * 0.3, 1), (block * 0.7, -1)):
                off = side * (street / 2 + 1.2)
                lamp(furniture, [a + along, 0, c + off], [0, -side])  # beside a row
                lamp(furniture, [c + off, 0, a + along], [-side, 0])  # beside a column
                if rng.random() < 0.3:
                    furniture.add(part("box", [a + along + 3, 0.5, c + off], (0.2, 0.35, 0.25), size=[0.6, 1.0, 0.6]))


def lamp(patches, at, toward):
    """A street lamp: a pole and its lamp leaning `toward` (a unit [x, z]) over the street."""
    x, z = at[0], at[2]
    grey = (0.25, 0.26, 0.28)
    patches.add(part("box", [x, 3.6, z], grey, size=[0.2, 7.2, 0.2]))
    head = [0.3 + abs(toward[0]) * 1.6, 0.18, 0.3 + abs(toward[1]) * 1.6]
    patches.add(part("box", [x + toward[0] * 0.8, 7.1, z + toward[1] * 0.8], (0.95, 0.92, 0.75), size=head))


# --- trees, rocks, dunes ---------------------------------------------------------------------

def tree(patches, rng, at, leafy=False, snowy=False, scale=1.0):
    x, z = at[0], at[2]
    if leafy:
        h = rng.uniform(4, 7) * scale
        patches.add(part("box", [x, h * 0.3, z], (0.38, 0.26, 0.16), size=[0.4, h * 0.6, 0.4]))
        patches.add(part("sphere", [x, h * 0.75, z], (0.2 + rng.uniform(0, 0.1), 0.45, 0.18),
                         radius=h * 0.32, segments=6))
        return h
    h = rng.uniform(7, 15) * scale
    patches.add(part("box", [x, 1.0, z], (0.35, 0.24, 0.15), size=[0.5, 2.0, 0.5]))
    green = (0.1, 0.27 + rng.uniform(-0.04, 0.04), 0.16)
    patches.add(part("cone", [x, 1.5 + h * 0.3, z], green, radius=h * 0.24, height=h * 0.6, segments=6))
    patches.add(part("cone", [x, 1.5 + h * 0.62, z], shade(green, 1.1), radius=h * 0.17, height=h * 0.45, segments=6))
    if snowy:
        patches.add(part("cone", [x, 1.5 + h * 0.8, z], (0.95, 0.96, 1.0), radius=h * 0.09, height=h * 0.22,
                         segments=6))
    return h


def rock(patches, rng, at, size, color):
    patches.add(part("sphere", [at[0], size * 0.25, at[2]], shade(color, rng.uniform(0.85, 1.1)), radius=size,
                     scale=[rng.uniform(0.8, 1.4), rng.uniform(0.4, 0.8), rng.uniform(0.8, 1.4)],
                     rotation=[0, rng.uniform(0, 180), 0], segments=5))


def forest(patches, rng, grid, center, radius, count, snowy=False):
    """Trees in a clump, denser in the middle, with trunks a car can hit."""
    for _ in range(count):
        a = rng.uniform(0, 2 * math.pi)
        d = radius * math.sqrt(rng.random())
        p = [center[0] + math.cos(a) * d, 0, center[1] + math.sin(a) * d]
        if not clear_of_roads(grid, p, 16):
            continue
        tree(patches, rng, p, snowy=snowy)
        patches.solid([p[0], 1.0, p[2]], [0.6, 2.0, 0.6])


def roadside(rng, grid, every, chance, near, far, lines=None):
    """Places beside the tracks (`lines`, or every track of the scene): every `every` metres
    along each line, on each side with `chance`, from `near` to `far` metres off its centre and
    clear of the roads in `grid`."""
    out = []
    for line in state.TRACKS if lines is None else lines:
        travelled = 0.0
        for a, b in zip(line, line[1:]):
            dx, dz = b[0] - a[0], b[2] - a[2]
            n = math.hypot(dx, dz)
            travelled += n
            if travelled < every or n < 1e-6:
                continue
            travelled = 0.0
            for side in (-1, 1):
                if rng.random() > chance:
                    continue
                off = side * rng.uniform(near, far)
                p = [a[0] - dz / n * off, 0, a[2] + dx / n * off]
                if clear_of_roads(grid, p, near - 2):
                    out.append(p)
    return out


def desert(rng, grid):
    rocks = Patches("Desert rocks")
    dunes = Patches("Dunes", cast_shadows=False)
    for i, p in enumerate(scatter(rng, grid, 40, 1400, 95)):  # mesas: flat-topped red rock
        rad, h = rng.uniform(25, 70), rng.uniform(20, 70)
        rocks.add(part("cylinder", [p[0], h / 2, p[2]], (0.72, 0.42, 0.28), radius=rad, height=h, segments=14))
        rocks.add(part("cylinder", [p[0], h * 0.18, p[2]], (0.66, 0.38, 0.26), radius=rad * 1.15, height=h * 0.36,
                       segments=14))
        rocks.solid([p[0], h / 2, p[2]], [rad * 1.6, h, rad * 1.6])
    for p in scatter(rng, grid, 90, 1500, 70):  # dunes: long low swells of sand
        rad = rng.uniform(20, 45)
        dunes.add(part("sphere", [p[0], -rad * 0.2, p[2]], (0.9, 0.76, 0.52), radius=rad,
                       scale=[1, 0.3, 1.6], rotation=[0, rng.uniform(0, 180), 0], segments=12))
    for p in scatter(rng, grid, 50, 1400, 30):  # rock fields
        for _ in range(rng.randint(3, 6)):
            q = [p[0] + rng.uniform(-12, 12), 0, p[2] + rng.uniform(-12, 12)]
            rock(rocks, rng, q, rng.uniform(0.8, 3.5), (0.62, 0.4, 0.3))
    for p in scatter(rng, grid, 80, 1300, 14):
        cactus(rocks, rng, p)
    return rocks.objects() + dunes.objects()


def cactus(rocks, rng, p):
    """A saguaro: a trunk with an arm or two."""
    h = rng.uniform(3, 6)
    green = (0.28, 0.45, 0.25)
    rocks.add(part("cylinder", [p[0], h / 2, p[2]], green, radius=0.35, height=h, segments=5))
    for side in (-1, 1):
        if rng.random() < 0.6:
            y = rng.uniform(h * 0.35, h * 0.6)
            rocks.add(part("box", [p[0] + side * 0.7, y, p[2]], green, size=[0.9, 0.4, 0.4]))
            rocks.add(part("box", [p[0] + side * 1.1, y + 0.8, p[2]], green, size=[0.4, 1.6, 0.4]))
    rocks.solid([p[0], h / 2, p[2]], [0.7, h, 0.7])


def mountains(rng, grid):
    hills = Patches("Hills", cast_shadows=False)
    woods = Patches("Forest")
    for p in scatter(rng, grid, 45, 1500, 170):  # hills and peaks beyond the roads
        rad = rng.uniform(60, 160)
        hills.add(part("sphere", [p[0], -rad * 0.4, p[2]], (0.28, 0.42, 0.24), radius=rad,
                       scale=[1, rng.uniform(0.5, 1.1), 1], segments=14))
        if rng.random() < 0.5:  # a bare rocky top
            hills.add(part("cone", [p[0], rad * 0.35, p[2]], (0.5, 0.5, 0.48), radius=rad * 0.35, height=rad * 0.4,
                           segments=9))
    for p in scatter(rng, grid, 40, 1300, 40):  # woods on the slopes
        forest(woods, rng, grid, (p[0], p[2]), rng.uniform(25, 60), rng.randint(10, 25))
    for p in scatter(rng, grid, 120, 1300, 20):  # boulders
        rock(woods, rng, p, rng.uniform(1, 4), (0.5, 0.5, 0.48))
    return hills.objects() + woods.objects()


def winter(rng, grid):
    woods = Patches("Pines")
    for p in scatter(rng, grid, 45, 1200, 40):
        forest(woods, rng, grid, (p[0], p[2]), rng.uniform(20, 55), rng.randint(8, 22), snowy=True)
    for p in scatter(rng, grid, 80, 1200, 12):  # lone pines
        tree(woods, rng, p, snowy=True)
        woods.solid([p[0], 1.0, p[2]], [0.6, 2.0, 0.6])
    # A frozen lake: glassy ice on the ground, as slippery as it looks.
    out = []
    for p in scatter(rng, grid, 20, 1100, 140)[:2]:
        size = [rng.uniform(120, 200), 0.1, rng.uniform(80, 160)]
        out.append(obj("Frozen lake", position=[p[0], 0.05, p[2]],
                       components=[box_collider(size, surface="ice"),
                                   mesh("box", (0.78, 0.88, 0.97, 1), size=size)]))
    return woods.objects() + out


def beside_track(scene, lines, rng, name):
    """A track's own roadside, woken with its mission: trees, rocks, cacti or snow banks close
    beside its road (they need keep clear of this track only; no other mission's road is there
    while it is driven)."""
    grid = {}
    for line in lines:
        for q in line:
            grid.setdefault((int(q[0] // 50.0), int(q[2] // 50.0)), []).append(q)
    things = Patches(name + " roadside")
    low = Patches(name + " roadside ground", cast_shadows=False)
    if scene == "mountains":
        for p in roadside(rng, grid, 26, 0.55, 17, 50, lines):
            if rng.random() < 0.8:
                for _ in range(rng.randint(1, 3)):
                    q = [p[0] + rng.uniform(-5, 5), 0, p[2] + rng.uniform(-5, 5)]
                    if clear_of_roads(grid, q, 14):
                        tree(things, rng, q)
                        things.solid([q[0], 1.0, q[2]], [0.6, 2.0, 0.6])
            else:
                rock(low, rng, p, rng.uniform(1, 3), (0.5, 0.5, 0.48))
    elif scene == "winter":
        for p in roadside(rng, grid, 30, 0.5, 20, 50, lines):
            tree(things, rng, p, snowy=True)
            things.solid([p[0], 1.0, p[2]], [0.6, 2.0, 0.6])
        # Snow banks ploughed up a little way off the edge of the road.
        for line in lines:
            for k in range(0, len(line) - 1, 6):
                a, b = line[k], line[k + 1]
                dx, dz = b[0] - a[0], b[2] - a[2]
                n = math.hypot(dx, dz) or 1
                for side in (-1, 1):
                    if rng.random() < 0.4:
                        continue
                    off = side * rng.uniform(14, 19)
                    q = [a[0] - dz / n * off, 0, a[2] + dx / n * off]
                    if clear_of_roads(grid, q, 12):
                        low.add(part("sphere", [q[0], 0, q[2]], (0.95, 0.96, 1.0), radius=rng.uniform(2, 4),
                                     scale=[1, 0.4, 2.2], rotation=[0, math.degrees(math.atan2(dx, dz)), 0],
                                     segments=6))
    elif scene == "desert":
        for p in roadside(rng, grid, 24, 0.6, 16, 55, lines):
            kind = rng.random()
            if kind < 0.35:
                cactus(things, rng, p)
            elif kind < 0.7:  # an outcrop of red rock
                for _ in range(rng.randint(2, 4)):
                    q = [p[0] + rng.uniform(-5, 5), 0, p[2] + rng.uniform(-5, 5)]
                    if clear_of_roads(grid, q, 13):
                        rock(things, rng, q, rng.uniform(1.5, 5.0), (0.66, 0.4, 0.28))
            else:  # a drift of sand a shade darker than the plain
                low.add(part("sphere", [p[0], -2, p[2]], (0.8, 0.64, 0.42), radius=rng.uniform(8, 14),
                             scale=[1, 0.3, 1.6], rotation=[0, rng.uniform(0, 180), 0], segments=8))
    return things.objects() + low.objects()


def decoration(scene, rng):
    grid = road_grid()
    if scene == "desert":
        return desert(rng, grid)
    if scene == "mountains":
        return mountains(rng, grid)
    if scene == "winter":
        return winter(rng, grid)
    # The city's open land round the blocks: some trees.
    woods = Patches("Trees")
    for p in scatter(rng, grid, 200, 1500, 25):
        if abs(p[0]) < 520 and abs(p[2]) < 520:
            continue  # the blocks
        tree(woods, rng, p, leafy=True)
        woods.solid([p[0], 1.0, p[2]], [0.5, 2.0, 0.5])
    return woods.objects()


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
