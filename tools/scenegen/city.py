"""The city: a grid of streets, the street graph the autopilot plans over, and the checkpoint
missions, each with its own network of spawn positions on its own part of the grid and a
checkpoint template whose own bonus sets how much time the chain gives."""
from . import state
from .catalogue import RELEASE_WAIT, top_speed
from .geometry import r3, yaw_of
from .objects import box_collider, mesh, obj, road_object, start_marker

GRID = 10       # intersections a side
BLOCK = 100.0   # metres between intersections
STREET = 14.0   # street width
HALF = (GRID - 1) * BLOCK / 2

# Each car's checkpoint network: spawn positions in the middle of the streets of its part of the
# grid (intersections `first` to `last`, as (column, row)). A position is passed in one direction,
# and the next checkpoint is `spacing` blocks on from it: straight on, or round the corner at the
# next intersection (the way the streets' pattern turns there: rows and columns alternate, and
# `flip` turns them all round). So every leg is as long as every other and none leads back
# where the car came from. Longer spacings make the clock count where a level needs few
# checkpoints and gives much time.
PLANS = {
    "Lamborghini": dict(spacing=3, first=(0, 0), last=(9, 9), flip=False),
    "Audi": dict(spacing=2, first=(1, 1), last=(7, 7), flip=True),
    "Chevrolet": dict(spacing=6, first=(0, 0), last=(9, 9), flip=True),
    "Saleen": dict(spacing=2, first=(0, 3), last=(8, 9), flip=False),
    "Nissan": dict(spacing=2, first=(2, 0), last=(9, 7), flip=True),
    "Mustang": dict(spacing=2, first=(0, 0), last=(6, 6), flip=False),
    "Acura": dict(spacing=2, first=(3, 2), last=(9, 9), flip=False),
    "Aston": dict(spacing=1, first=(2, 4), last=(6, 8), flip=True),
    "Ferrari": dict(spacing=1, first=(5, 1), last=(9, 5), flip=False),
}


def node(i, j):
    return [i * BLOCK - HALF, 0.05, j * BLOCK - HALF]


def street_graph():
    nodes = [node(i, j) for j in range(GRID) for i in range(GRID)]
    edges = []
    for j in range(GRID):
        for i in range(GRID):
            k = j * GRID + i
            if i + 1 < GRID:
                edges += [k, k + 1]
            if j + 1 < GRID:
                edges += [k, k + GRID]
    return nodes, edges


def streets(look):
    out = []
    for j in range(GRID):
        z = j * BLOCK - HALF
        out.append(road_object("Street E%d" % j, [[-HALF - 10, 0.05, z], [HALF + 10, 0.05, z]], False, look,
                               STREET, embankment=0))
    for i in range(GRID):
        x = i * BLOCK - HALF
        out.append(road_object("Street N%d" % i, [[x, 0.06, -HALF - 10], [x, 0.06, HALF + 10]], False, look,
                               STREET, embankment=0))
    nodes, edges = street_graph()
    out.append(obj("StreetNetwork", components=[{"type": "StreetNetwork", "nodes": [r3(n) for n in nodes],
                                                 "edges": edges}]))
    return out


def leg_seconds(car, level_id, spacing):
    """The expert's seconds per checkpoint, from its measured pace over the chain (or a guess)."""
    pace = state.CALIBRATION.get("%s %d" % (car, level_id), 0.33 * top_speed(car))
    return spacing * BLOCK / pace


def checkpoint_bonus(level, leg):
    """The template's own timeToAdd: the chain then gives the time the expert needs, plus a
    time left at the win that is the 3-star time with a margin, and between 15 % and 45 % of all
    the time given (so the clock is felt, and a casual driver runs short of three stars)."""
    _, _, _, _, limit, add_t, needed, good = level
    driving = needed * leg
    left = max(good + 0.06 * driving, driving * 0.15 / 0.85)
    left = min(left, driving * 0.45 / 0.55)
    given = left + driving + RELEASE_WAIT
    return round(((given - limit) / needed - add_t) * 2) / 2


def casual_runs_out(level, leg, bonus, casual):
    """Whether a casual driver's clock (`casual` times slower) runs out before some checkpoint."""
    _, _, _, _, limit, add_t, needed, _ = level
    clock = limit - RELEASE_WAIT
    for _ in range(needed):
        clock -= leg * casual
        if clock <= 0:
            return True
        clock += add_t + bonus
    return False


def template_name(extra):
    key = ("%+.1f" % extra).replace("+", "plus").replace("-", "minus").replace(".", "_")
    name = "Scenery/Checkpoint_" + key
    state.CHECKPOINT_TEMPLATES[name] = extra
    return name


def checkpoint_template(extra):
    return obj("Checkpoint", components=[box_collider([16, 6, 16], trigger=True),
                                         {"type": "CheckpointScript", "timeToAdd": extra}],
               children=[obj("Ring", components=[mesh("cylinder", (0.1, 0.9, 0.2, 0.45), radius=7,
                                                      height=5, transparent=True, unlit=True)]),
                         obj("Marker", position=[0, 5, 0],
                             components=[mesh("sphere", (1, 0.85, 0.1, 1), radius=1),
                                         {"type": "PositionAnimationScript"}])])


def network(plan):
    """The spawn positions of a plan and their neighbours. A position is (kind, i, j, d): on row
    j between intersections i and i + 1 ("r"), or on column i between rows j and j + 1 ("c"),
    passed heading d (+1 east or north, -1 west or south)."""
    s = plan["spacing"]
    (i0, j0), (i1, j1) = plan["first"], plan["last"]
    flip = -1 if plan["flip"] else 1
    row_turn = {j: flip * (1 if j % 2 == 0 else -1) for j in range(j0, j1 + 1)}
    col_turn = {i: flip * (-1 if i % 2 == 0 else 1) for i in range(i0, i1 + 1)}
    inside = {("r", i, j) for j in range(j0, j1 + 1) for i in range(i0, i1)}
    inside |= {("c", i, j) for i in range(i0, i1 + 1) for j in range(j0, j1)}

    def onto_column(i, j, d):  # the s-th street of column i from intersection (i, j), heading d
        return ("c", i, j + s - 1, d) if d > 0 else ("c", i, j - s, d)

    def onto_row(i, j, d):
        return ("r", i + s - 1, j, d) if d > 0 else ("r", i - s, j, d)

    def successors(spot):
        kind, i, j, d = spot
        if kind == "r":
            ni = i + 1 if d > 0 else i  # the intersection ahead
            straight = ("r", i + d * s, j, d)
            turns = [onto_column(ni, j, col_turn[ni]), onto_column(ni, j, -col_turn[ni])]
        else:
            nj = j + 1 if d > 0 else j
            straight = ("c", i, j + d * s, d)
            turns = [onto_row(i, nj, row_turn[nj]), onto_row(i, nj, -row_turn[nj])]
        ok = [x for x in [straight] + turns if x[:3] in inside]
        return ok[:2]

    j_start = j0 if flip > 0 else j1
    starter = ("r", i0 if row_turn[j_start] > 0 else i1 - 1, j_start, row_turn[j_start])
    near = {}
    todo = [starter]
    while todo:
        spot = todo.pop()
        if spot in near:
            continue
        near[spot] = successors(spot)
        todo += near[spot]
    return starter, near


def spot_position(spot):
    kind, i, j, _ = spot
    a = node(i, j)
    b = node(i + 1, j) if kind == "r" else node(i, j + 1)
    return [(a[0] + b[0]) / 2, 2.5, (a[2] + b[2]) / 2]


def spot_heading(spot):
    kind, _, _, d = spot
    return [d, 0, 0] if kind == "r" else [0, 0, d]


def checkpoint_mission(car, level, name, warnings):
    lid = level[1]
    plan = PLANS[car]
    starter, near = network(plan)
    leg = leg_seconds(car, lid, plan["spacing"])
    casual = state.CASUAL.get("%s %d" % (car, lid), 1.1)
    extra = checkpoint_bonus(level, leg)
    if level[5] + extra < 2:
        warnings.append("%s %d: a checkpoint would give only %.1f s" % (car, lid, level[5] + extra))
    if casual_runs_out(level, leg, extra, casual):
        warnings.append("%s %d: a casual driver's clock runs out" % (car, lid))
    label = {spot: "Born %s%d-%d%s" % (spot[0], spot[1], spot[2], "+" if spot[3] > 0 else "-")
             for spot in near}
    born = []
    for spot in sorted(near):
        assert near[spot], (car, spot)
        born.append(obj(label[spot], position=spot_position(spot), rotation=[0, yaw_of(spot_heading(spot)), 0],
                        components=[{"type": "CheckpointBornPositionScript",
                                     "checkpointPrefab": template_name(extra),
                                     "isStarter": spot == starter,
                                     "nearPositions": [{"ref": "../" + label[nb]} for nb in near[spot]]},
                                    mesh("box", (1, 1, 0, 0.3), size=[1, 1, 1], transparent=True)]))
    # The car stands on the starter's street, heading along it.
    p = spot_position(starter)
    kids = [obj("CheckpointNetwork", children=born),
            start_marker([p[0], 0.05, p[2]], spot_heading(starter))]
    return obj(name, children=kids, active=True), {"extra": extra, "leg": round(leg, 2), "spots": len(born)}
