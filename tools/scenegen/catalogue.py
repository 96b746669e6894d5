"""The catalogue the missions are fitted to (the level table and the cars' speed ratings, as the
game has them) and the star rules, in seconds of driving."""
import json
import math
from pathlib import Path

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

RELEASE_WAIT = 1.0  # the car is on the road about a second after every clock started


def top_speed(car):
    """The car's speed limit (m/s); flat out on a road it reaches about 0.6 m/s less."""
    return 65.0 * CARS[car] + 5.0


def level_of(car, level_id):
    for lv in LEVELS:
        if lv[0] == car and lv[1] == level_id:
            return lv
    raise KeyError((car, level_id))


def seconds_for(level, stars, bonus=0.0):
    """Seconds of driving a star allows (None where it has no limit): the rules of the modes."""
    _, _, kind, _, limit, add_t, needed, good = level
    left = good if stars >= 3 else 0.65 * good if stars == 2 else 0.0
    if kind == "lap":
        return limit + (needed - 1) * add_t - left - RELEASE_WAIT
    if kind == "checkpoints":
        return limit + needed * (add_t + bonus) - left - RELEASE_WAIT
    if kind == "racing" and stars >= 2:
        return (good if stars == 3 else 1.25 * good) - RELEASE_WAIT
    return None


# How much longer the casual autopilot (skill 0.7) takes than the expert over a whole mission,
# until a mission has been measured.
CASUAL_SLOWER = 1.15


def expert_share(level, casual=CASUAL_SLOWER):
    """The share of the 3-star time the expert's run is fitted to, from how much slower the
    casual driver is (`casual`). Where the rules leave a band between the 3-star time and the
    next limit (the win for a lap race, two stars for a race) wide enough, the casual driver is
    put in the middle of it, in geometric terms: the expert makes 3 stars with a margin and a
    casual driver fewer. Where the band is narrow (a clock that gives little beyond the 3-star
    time), the mission is fitted so that a casual driver still makes 3 stars, or it would lose."""
    three = seconds_for(level, 3)
    upper = seconds_for(level, 1 if level[2] == "lap" else 2)
    band = upper / three
    if band >= 1.092:
        return min(0.95, math.sqrt(band) / casual)
    return min(0.95, 0.93 / casual)


def load_calibration(root):
    """{"Car id": {"pace": ..., "casual": ...}} as tools/make_scenes_calibrate.py writes it."""
    path = Path(root) / "tools" / "make_scenes_calibration.json"
    return json.loads(path.read_text()) if path.exists() else {}
