"""The jump courses: eight different ones, each with bends before and after the jump (holding the
gas and nothing else leaves the road), a ramp of its own height and angle, a water-filled gap
and a landing deck. The speed at the ramp decides: too slow falls into the gap.
One course steps down over two gaps with a short landing between them, where too much speed flies
past the landing into the second gap. A sign at the run-up shows the speed the jump wants; the
driving line carries it."""
import math

from . import state
from .geometry import r3, yaw_of
from .objects import LOOKS, box_collider, finish_visual, mesh, obj, road_object, start_marker, trigger

GRAVITY = 9.81
CAR_HEIGHT = 0.5  # the centre of mass above the wheels' contact

# Legs are ("straight", metres) or ("arc", degrees, radius); positive degrees turn right.
COURSES = {
    ("Lamborghini", 3): dict(
        before=[("straight", 60), ("arc", 70, 45), ("straight", 150)],
        ramp=(14, 3.0), gap=14, deck=(30, 2.6), after=[("straight", 20), ("arc", -60, 50), ("straight", 80)]),
    ("Audi", 3): dict(
        before=[("straight", 50), ("arc", -45, 60), ("arc", 45, 60), ("straight", 170)],
        ramp=(18, 4.5), gap=22, deck=(36, 2.0), after=[("straight", 30), ("arc", -80, 55), ("straight", 70)]),
    ("Chevrolet", 3): dict(
        before=[("straight", 40), ("arc", 90, 40), ("straight", 130)],
        ramp=(10, 3.2), gap=11, deck=(26, 2.6), after=[("straight", 25), ("arc", -90, 40), ("straight", 70)]),
    ("Nissan", 2): dict(
        before=[("straight", 60), ("arc", -90, 35), ("straight", 120)],
        ramp=(12, 2.5), gap=10, deck=(22, 2.2), after=[("straight", 20), ("arc", 90, 35), ("straight", 60)]),
    ("Nissan", 4): dict(  # two jumps with a bend between them
        before=[("straight", 50), ("arc", 60, 50), ("straight", 130)],
        ramp=(12, 2.8), gap=12, deck=(28, 2.4),
        second=dict(between=[("straight", 20), ("arc", -70, 45), ("straight", 110)],
                    ramp=(12, 2.8), gap=12, deck=(28, 2.4)),
        after=[("straight", 20), ("arc", 50, 50), ("straight", 60)]),
    ("Mustang", 4): dict(  # a step down: a short first landing, a kicker over a second gap onto a
        # lower deck. Too fast flies past the first landing into the second gap.
        before=[("straight", 50), ("arc", -60, 45), ("straight", 150)],
        # Driven, it lands from 18 to 24 m/s and falls into the second gap from 26 to 28.
        ramp=(16, 4.0), gap=13, deck=(16, 3.8), step=dict(kicker=(5, 0.4), gap=15, deck=(30, 0.6)), speed=21,
        after=[("straight", 20), ("arc", 70, 40), ("straight", 80)]),
    ("Acura", 5): dict(  # a long gap for a fast car, a chicane after it
        before=[("straight", 60), ("arc", 50, 70), ("straight", 200)],
        ramp=(20, 4.0), gap=26, deck=(40, 2.4),
        after=[("straight", 30), ("arc", -40, 45), ("arc", 40, 45), ("straight", 70)]),
    ("Aston", 3): dict(  # a hairpin onto a short run-up: the speed has to be built in time
        before=[("straight", 70), ("arc", 170, 30), ("straight", 140)],
        ramp=(16, 3.6), gap=18, deck=(32, 2.6), after=[("straight", 25), ("arc", -75, 45), ("straight", 70)]),
}


def flight_distance(v, ramp, deck_height):
    """How far the car flies from the ramp's lip before it is down at the deck's height."""
    length, height = ramp
    theta = math.atan2(height, length)
    vs, vc = v * math.sin(theta), v * math.cos(theta)
    drop = height - deck_height
    t = (vs + math.sqrt(vs * vs + 2 * GRAVITY * max(drop, -vs * vs / (2 * GRAVITY)))) / GRAVITY
    return vc * t


def jump_speed(ramp, gap, deck, step=None):
    """The speed (m/s) that lands the car's centre in the first third of the deck, and the
    window around it that lands it on the deck at all (before a step's kicker)."""
    deck_len, deck_h = deck
    if step:
        deck_len -= step["kicker"][0]
    lo = hi = None
    v = 8.0
    while v < 60:
        x = flight_distance(v, ramp, deck_h)
        if lo is None and x >= gap + 3:
            lo = v
        if x <= gap + deck_len - 3:
            hi = v
        v += 0.25
    target = None
    v = lo
    while v <= hi:
        if flight_distance(v, ramp, deck_h) >= gap + min(deck_len * 0.35, 10):
            target = v
            break
        v += 0.25
    return target or (lo + hi) / 2, lo, hi


class Turtle:
    def __init__(self, x, z, heading):
        self.x, self.z, self.h = x, z, heading  # heading in radians, 0 along +z
        self.points = [(x, z)]

    def straight(self, length, step=4.0):
        n = max(1, int(round(length / step)))
        for _ in range(n):
            self.x += math.sin(self.h) * length / n
            self.z += math.cos(self.h) * length / n
            self.points.append((self.x, self.z))

    def arc(self, degrees, radius, step=4.0):
        total = math.radians(degrees)
        n = max(2, int(abs(total) * radius / step))
        for _ in range(n):
            self.h += total / n
            self.x += math.sin(self.h) * abs(total) * radius / n
            self.z += math.cos(self.h) * abs(total) * radius / n
            self.points.append((self.x, self.z))

    def run(self, legs):
        start = len(self.points) - 1
        for leg in legs:
            if leg[0] == "straight":
                self.straight(leg[1])
            else:
                self.arc(leg[1], leg[2])
        return self.points[start:]

    def heading(self):
        return [math.sin(self.h), 0, math.cos(self.h)]


def slab(name, at, yaw, pitch, size, color):
    """A box of `size` whose top face runs through `at` (the middle of the top), tilted up by
    `pitch` degrees along `yaw`."""
    c = [at[0], at[1] - size[1] / 2 / math.cos(math.radians(pitch)), at[2]]
    return obj(name, position=c, rotation=[-pitch, yaw, 0],
               components=[box_collider(size), mesh("box", color, size=size)])


def jump_block(kids, t, look, ramp, gap, deck, index, step=None, speed=None):
    """Ramp, water gap and landing deck straight ahead of the turtle; moves it past the deck and
    the slope down from it. Returns the distances (along the line, from where the block starts)
    of the ramp's foot and lip."""
    ramp_len, ramp_h = ramp
    deck_len, deck_h = deck
    yaw = math.degrees(t.h)
    fwd = t.heading()
    x0, z0 = t.x, t.z
    suffix = "" if index == 0 else " %d" % (index + 1)

    def at(d, y):
        return [x0 + fwd[0] * d, y, z0 + fwd[2] * d]
    pitch = math.degrees(math.atan2(ramp_h, ramp_len))
    slope = math.hypot(ramp_len, ramp_h)
    kids.append(slab("Ramp" + suffix, at(ramp_len / 2, ramp_h / 2 + 0.05), yaw, pitch, [12, 0.6, slope],
                     (0.85, 0.55, 0.1, 1)))
    kids.append(obj("Gap" + suffix, position=at(ramp_len + gap / 2, 0.4), rotation=[0, yaw, 0],
                    components=[box_collider([60, 2, gap], trigger=True), {"type": "WaterScript"},
                                mesh("box", (0.15, 0.35, 0.55, 0.85), size=[60, 0.1, gap], transparent=True)]))
    deck_start = ramp_len + gap
    kids.append(obj("Landing" + suffix, position=at(deck_start + deck_len / 2, deck_h / 2 + 0.05),
                    rotation=[0, yaw, 0],
                    components=[box_collider([16, deck_h, deck_len]),
                                mesh("box", look["road"], size=[16, deck_h, deck_len])]))
    if step:
        # A kicker at the end of the first landing, a second gap and a lower deck.
        k_len, k_rise = step["kicker"]
        k_pitch = math.degrees(math.atan2(k_rise, k_len))
        kids.append(slab("Kicker" + suffix, at(deck_start + deck_len - k_len / 2, deck_h + k_rise / 2 + 0.05),
                         yaw, k_pitch, [16, 0.6, math.hypot(k_len, k_rise)], (0.85, 0.55, 0.1, 1)))
        gap2 = step["gap"]
        kids.append(obj("Gap 2" + suffix, position=at(deck_start + deck_len + gap2 / 2, 0.4), rotation=[0, yaw, 0],
                        components=[box_collider([60, 2, gap2], trigger=True), {"type": "WaterScript"},
                                    mesh("box", (0.15, 0.35, 0.55, 0.85), size=[60, 0.1, gap2],
                                         transparent=True)]))
        deck_start += deck_len + gap2
        deck_len, deck_h = step["deck"]
        kids.append(obj("Landing 2" + suffix, position=at(deck_start + deck_len / 2, deck_h / 2 + 0.05),
                        rotation=[0, yaw, 0],
                        components=[box_collider([16, deck_h, deck_len]),
                                    mesh("box", look["road"], size=[16, deck_h, deck_len])]))
    down_len = deck_h * 6
    down_pitch = -math.degrees(math.atan2(deck_h, down_len))
    kids.append(slab("Down" + suffix, at(deck_start + deck_len + down_len / 2, deck_h / 2 + 0.05), yaw,
                     down_pitch, [16, 0.6, math.hypot(down_len, deck_h)], look["road"]))
    if speed:
        sign = at(-30, 0)
        right = [fwd[2], 0, -fwd[0]]
        sx, sz = sign[0] + right[0] * 9, sign[2] + right[2] * 9
        kids.append(obj("Sign" + suffix, position=[sx, 0, sz], rotation=[0, yaw, 0],
                        children=[obj("Post", position=[0, 1.5, 0],
                                      components=[mesh("box", (0.3, 0.3, 0.32, 1), size=[0.2, 3, 0.2])]),
                                  obj("Board", position=[0, 3.4, 0],
                                      components=[mesh("box", (0.95, 0.95, 0.9, 1), size=[3.2, 1.3, 0.1])]),
                                  obj("Speed", position=[0, 3.4, -0.08], rotation=[0, 0, 0],
                                      components=[{"type": "TextMesh", "text": "%d km/h" % round(speed * 3.6),
                                                   "color": [0.8, 0.1, 0.1, 1], "size": 0.8}])]))
    # Over the block on the line: the ramp up, the flight, the deck and the slope down.
    line = []
    for d in range(0, int(deck_start + deck_len + down_len) + 1, 4):
        line.append(d)
    t.straight(deck_start + deck_len + down_len)
    return line, deck_start, deck_len, deck_h


def jump_mission(car, level, scene, rng, name, origin):
    look = LOOKS[scene]
    spec = COURSES[(car, level[1])]
    t = Turtle(0.0, 0.0, 0.0)
    kids = []
    line = []    # [x, y, z] of the driving line
    speeds = []  # its speed at each point (0: free)

    def add_ground(points):
        for p in points[1:] if line else points:
            line.append([p[0], 0.05, p[1]])
            speeds.append(0)

    def add_road(name_, points):
        ctrl = points[::4] + ([points[-1]] if (len(points) - 1) % 4 else [])
        kids.append(road_object(name_, [[p[0], 0.05, p[1]] for p in ctrl], False, look, embankment=0))

    before = t.run(spec["before"])
    add_road("Run-up", before)
    add_ground(before)
    blocks = [(spec["ramp"], spec["gap"], spec["deck"], spec.get("step"))]
    if "second" in spec:
        s2 = spec["second"]
        blocks.append((s2["ramp"], s2["gap"], s2["deck"], None))
    info = {}
    for b, (ramp, gap, deck, step) in enumerate(blocks):
        v, lo, hi = jump_speed(ramp, gap, deck, step)
        v = spec.get("speed", v) if b == 0 else v
        info["speed%d" % (b + 1)] = [round(lo, 1), round(v, 1), round(hi, 1)]
        # The last 70 m of the run-up at the jump's speed.
        d_back = 0.0
        for k in range(len(line) - 1, 0, -1):
            speeds[k] = v
            d_back += math.dist((line[k][0], line[k][2]), (line[k - 1][0], line[k - 1][2]))
            if d_back > 70:
                break
        x0, z0, fwd = t.x, t.z, t.heading()
        offsets, last_deck, last_len, last_h = jump_block(kids, t, look, ramp, gap, deck, b, step, v)
        ramp_len, ramp_h = ramp
        for d in offsets[1:]:
            if d <= ramp_len:
                y = 0.05 + ramp_h * d / ramp_len
            elif d < last_deck:
                y = ramp_h  # in the air, or on the first deck of a step
            elif d <= last_deck + last_len:
                y = last_h + 0.05
            else:
                y = max(0.05, last_h - (d - last_deck - last_len) / 6)
            line.append([x0 + fwd[0] * d, y, z0 + fwd[2] * d])
            # The jump's speed up to the last deck (over a step's first deck and its kicker too).
            speeds.append(v if d <= (last_deck if step else ramp_len + gap) else 0)
        if b + 1 < len(blocks):
            between = t.run(spec["second"]["between"])
            add_road("Between", between)
            add_ground(between)
    after = t.run(spec["after"])
    add_road("Finish road", after)
    add_ground(after)
    fin = line[-8]
    fin_h = t.heading()
    kids.append(trigger("Finish", [fin[0], 2, fin[2]], yaw_of(fin_h), [18, 6, 2], "FinishPositionScript"))
    kids.append(finish_visual([fin[0], 0.05, fin[2]], yaw_of(fin_h), 12))
    kids.append(start_marker([line[2][0], 0.05, line[2][2]], [0, 0, 1]))
    # The guidance arrow points at each ramp, then at the finish.
    ramps = [k for k in kids if k["name"].startswith("Ramp")]
    waypoints = [obj("Waypoint %d" % (i + 1), position=[r["position"][0], 2, r["position"][2]],
                     components=[box_collider([14, 6, 4], trigger=True), {"type": "Waypoint"}])
                 for i, r in enumerate(ramps)]
    waypoints.append(obj("Waypoint %d" % (len(ramps) + 1), position=[fin[0], 2, fin[2]],
                         components=[box_collider([18, 6, 4], trigger=True), {"type": "Waypoint"}]))
    kids.append(obj("ArrowRoute", components=[{"type": "WaypointController", "AutoFindArrow": True,
                                               "TotalWaypoints": len(waypoints)}], children=waypoints))
    state.TRACKS.append([[p[0] + origin[0], p[1], p[2] + origin[2]] for p in line])
    kids.append(obj("Route", components=[{"type": "DrivingRoute", "points": [r3(p) for p in line],
                                          "speeds": [round(s, 2) for s in speeds], "closed": False}]))
    length = sum(math.dist(a, b) for a, b in zip(line, line[1:]))
    info["length"] = round(length)
    return obj(name, children=kids, active=True, position=origin), info
