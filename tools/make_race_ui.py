#!/usr/bin/env python3
"""Builds the race display: its textures (assets/textures/race_*.png) and the one template that
holds the whole display (assets/templates/Race/Display.json).

    python3 tools/make_race_ui.py [--root REPO]

Images are drawn with signed distances and 4x4 supersampling; PNGs are written with zlib, so
nothing beyond the standard library is needed. The layout is in display units: the UI camera is
orthographic with 0.5 units from the centre to the top edge, so the screen spans y -0.5..0.5 and
x -0.5*aspect..0.5*aspect. Groups that hug a screen edge carry GameUIAnchor and place their
children relative to that edge.
"""
import argparse
import json
import math
import struct
import zlib
from pathlib import Path

SIZE = 128
SS = 4  # supersamples per axis


# --- PNG and drawing -----------------------------------------------------------------------

def write_png(path, w, h, rgba):
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        raw.extend(rgba[y * w * 4:(y + 1) * w * 4])

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    path.write_bytes(png)


class Canvas:
    """Layers of shapes in the unit square (x right, y up, both -1..1), drawn back to front."""

    def __init__(self):
        self.layers = []  # (inside(x, y) -> bool, (r, g, b, a))

    def add(self, inside, color):
        self.layers.append((inside, color))
        return self

    def render(self, w=SIZE, h=SIZE):
        out = bytearray(w * h * 4)
        for py in range(h):
            for px in range(w):
                acc = [0.0, 0.0, 0.0, 0.0]
                for sy in range(SS):
                    for sx in range(SS):
                        x = ((px + (sx + 0.5) / SS) / w) * 2 - 1
                        y = 1 - ((py + (sy + 0.5) / SS) / h) * 2
                        r = g = b = a = 0.0
                        for inside, c in self.layers:
                            if inside(x, y):
                                ca = c[3]
                                r = c[0] * ca + r * (1 - ca)
                                g = c[1] * ca + g * (1 - ca)
                                b = c[2] * ca + b * (1 - ca)
                                a = ca + a * (1 - ca)
                        acc[0] += r
                        acc[1] += g
                        acc[2] += b
                        acc[3] += a
                n = SS * SS
                a = acc[3] / n
                i = (py * w + px) * 4
                if a > 0:
                    out[i] = min(255, round(acc[0] / n / a * 255))
                    out[i + 1] = min(255, round(acc[1] / n / a * 255))
                    out[i + 2] = min(255, round(acc[2] / n / a * 255))
                out[i + 3] = min(255, round(a * 255))
        return out


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def rrect(cx, cy, hw, hh, rad):
    def inside(x, y):
        qx = abs(x - cx) - (hw - rad)
        qy = abs(y - cy) - (hh - rad)
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) <= rad
    return inside


def rrect_outline(cx, cy, hw, hh, rad, t):
    outer, inner = rrect(cx, cy, hw, hh, rad), rrect(cx, cy, hw - t, hh - t, max(rad - t, 0.001))
    return lambda x, y: outer(x, y) and not inner(x, y)


def polygon(points):
    def inside(x, y):
        c = False
        n = len(points)
        for i in range(n):
            x0, y0 = points[i]
            x1, y1 = points[(i + 1) % n]
            if (y0 > y) != (y1 > y) and x < (x1 - x0) * (y - y0) / (y1 - y0) + x0:
                c = not c
        return c
    return inside


def bar(x0, y0, x1, y1, half):
    """A thick line segment with round ends."""
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0, min(1, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - x0 - t * dx, y - y0 - t * dy) <= half
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


# A small stroke font: each glyph is segments on a 4 x 6 grid (x 0..4, y 0..6, y up).
GLYPHS = {
    "A": [(0, 0, 0, 4), (0, 4, 2, 6), (2, 6, 4, 4), (4, 4, 4, 0), (0, 3, 4, 3)],
    "B": [(0, 0, 0, 6), (0, 6, 3, 6), (3, 6, 4, 5), (4, 5, 3, 3), (0, 3, 3, 3), (3, 3, 4, 2),
          (4, 2, 4, 1), (4, 1, 3, 0), (3, 0, 0, 0)],
    "C": [(4, 6, 0, 6), (0, 6, 0, 0), (0, 0, 4, 0)],
    "E": [(4, 6, 0, 6), (0, 6, 0, 0), (0, 0, 4, 0), (0, 3, 3, 3)],
    "P": [(0, 0, 0, 6), (0, 6, 4, 6), (4, 6, 4, 3), (4, 3, 0, 3)],
    "R": [(0, 0, 0, 6), (0, 6, 4, 6), (4, 6, 4, 3), (4, 3, 0, 3), (1, 3, 4, 0)],
    "S": [(4, 6, 0, 6), (0, 6, 0, 3), (0, 3, 4, 3), (4, 3, 4, 0), (4, 0, 0, 0)],
    "T": [(0, 6, 4, 6), (2, 6, 2, 0)],
    "!": [(2, 6, 2, 2), (2, 0.4, 2, 0.5)],
}


def text(s, cx, cy, height, half):
    """Inside test for the string `s` centred at (cx, cy), glyph height `height`."""
    unit = height / 6
    advance = 5.5 * unit
    x0 = cx - (advance * len(s) - 1.5 * unit) / 2
    segs = []
    for i, ch in enumerate(s):
        for (a, b, c, d) in GLYPHS[ch]:
            ox = x0 + i * advance
            segs.append(bar(ox + a * unit, cy - height / 2 + b * unit, ox + c * unit, cy - height / 2 + d * unit, half))
    return union(*segs)


WHITE = (1, 1, 1, 1)
DARK = (0.08, 0.09, 0.11, 0.82)
RIM = (0.85, 0.87, 0.9, 1)
ACCENT = (0.15, 0.65, 1.0, 1)


def round_button(icon, face=DARK):
    return Canvas().add(circle(0, 0, 0.96), RIM).add(circle(0, 0, 0.86), face).add(icon, WHITE)


def textures():
    t = {}
    # Pedals: a ribbed plate; gas tall, reverse shorter with an R.
    gas = Canvas().add(rrect(0, 0, 0.62, 0.97, 0.25), RIM).add(rrect(0, 0, 0.54, 0.89, 0.2), (0.16, 0.17, 0.2, 0.95))
    for k in range(5):
        gas.add(rrect(0, -0.62 + k * 0.31, 0.4, 0.06, 0.05), (0.55, 0.58, 0.62, 1))
    t["race_pedal_gas"] = gas
    rev = Canvas().add(rrect(0, 0, 0.7, 0.95, 0.25), RIM).add(rrect(0, 0, 0.62, 0.87, 0.2), (0.16, 0.17, 0.2, 0.95))
    for k in range(2):
        rev.add(rrect(0, -0.58 + k * 0.22, 0.45, 0.06, 0.05), (0.55, 0.58, 0.62, 1))
    rev.add(text("R", 0, 0.32, 0.7, 0.09), WHITE)
    t["race_pedal_reverse"] = rev
    # Handbrake: the parking-brake sign, a P inside a ring with arcs.
    t["race_handbrake"] = round_button(union(text("P", 0, 0, 0.8, 0.1), minus(ring(0, 0, 0.55, 0.68),
                                                                                lambda x, y: abs(x) < 0.35)))
    # Steering arrows.
    t["race_arrow_left"] = round_button(polygon([(-0.55, 0), (0.35, 0.55), (0.35, -0.55)]))
    t["race_arrow_right"] = round_button(polygon([(0.55, 0), (-0.35, 0.55), (-0.35, -0.55)]))
    # Steering wheel: rim, hub and three spokes, a top marker to show the turn.
    t["race_wheel"] = (Canvas().add(ring(0, 0, 0.74, 0.97), (0.12, 0.12, 0.14, 0.95))
                       .add(ring(0, 0, 0.78, 0.93), (0.3, 0.31, 0.34, 1))
                       .add(union(bar(0, 0, -0.8, 0.12, 0.1), bar(0, 0, 0.8, 0.12, 0.1), bar(0, 0, 0, -0.8, 0.1)),
                            (0.3, 0.31, 0.34, 1))
                       .add(circle(0, 0, 0.26), (0.12, 0.12, 0.14, 1))
                       .add(rrect(0, 0.855, 0.07, 0.1, 0.02), (0.95, 0.3, 0.1, 1)))
    # Assist toggles: white faces so the material colour (authored blue, dark red when off) shows.
    for name in ("ABS", "ESP", "TC"):
        t["race_" + name.lower()] = (Canvas().add(circle(0, 0, 0.96), WHITE).add(circle(0, 0, 0.84), (0.8, 0.8, 0.8, 1))
                                     .add(text(name, 0, 0, 0.5 if len(name) == 3 else 0.6, 0.07), (0.05, 0.05, 0.05, 1)))
    t["race_pause"] = round_button(union(rrect(-0.22, 0, 0.1, 0.42, 0.03), rrect(0.22, 0, 0.1, 0.42, 0.03)))
    t["race_camera"] = round_button(union(rrect(-0.1, 0, 0.38, 0.28, 0.06),
                                          polygon([(0.28, 0), (0.6, 0.26), (0.6, -0.26)])))
    arc = minus(ring(0, 0, 0.36, 0.52), polygon([(0, 0), (0.9, 0.9), (0.9, 0.05)]))
    t["race_refresh"] = round_button(union(arc, polygon([(0.26, 0.02), (0.7, 0.02), (0.48, 0.36)])))
    # Popups.
    t["race_button"] = Canvas().add(rrect(0, 0, 0.98, 0.92, 0.45), RIM).add(rrect(0, 0, 0.92, 0.82, 0.4), (0.1, 0.35, 0.7, 1))
    t["race_panel"] = Canvas().add(rrect(0, 0, 0.99, 0.99, 0.2), (0.05, 0.06, 0.08, 0.86)).add(
        rrect_outline(0, 0, 0.99, 0.99, 0.2, 0.03), (0.6, 0.65, 0.7, 0.9))
    t["race_marker"] = Canvas().add(rrect_outline(0, 0, 0.99, 0.97, 0.45, 0.14), (1.0, 0.78, 0.1, 1))
    star = [(math.cos(math.radians(90 + k * 36)) * (0.95 if k % 2 == 0 else 0.4),
             math.sin(math.radians(90 + k * 36)) * (0.95 if k % 2 == 0 else 0.4) - 0.05) for k in range(10)]
    t["race_star"] = Canvas().add(polygon(star), (1.0, 0.8, 0.1, 1))
    # Tilt hint: a phone turned sideways between two curved arrows.
    phone = union(minus(rrect(0, 0, 0.5, 0.28, 0.08), rrect(0, 0, 0.4, 0.2, 0.04)))
    arcs = minus(ring(0, 0, 0.62, 0.74), lambda x, y: abs(y) < 0.45 or y < 0)
    tips = union(polygon([(-0.8, 0.3), (-0.55, 0.3), (-0.7, 0.55)]), polygon([(0.8, 0.3), (0.55, 0.3), (0.7, 0.55)]))
    t["race_tilt"] = Canvas().add(circle(0, 0, 0.97), (0.05, 0.06, 0.08, 0.6)).add(union(phone, arcs, tips), WHITE)
    return t


# --- the template --------------------------------------------------------------------------

def node(name, position=(0, 0, 0), components=None, children=None, active=True, rotation=None, tag=None):
    o = {"name": name, "layer": "UI"}
    if tag:
        o["tag"] = tag
    if not active:
        o["active"] = False
    o["position"] = [round(v, 4) for v in position]
    if rotation:
        o["rotation"] = rotation
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def quad(texture, w, h, color=(1, 1, 1, 1)):
    return {"type": "MeshRenderer", "mesh": "quad", "size": [w, h, 1], "texture": texture, "color": list(color),
            "transparent": True, "unlit": True, "castShadows": False}


def collider(w, h):
    return {"type": "BoxCollider", "size": [w, h, 0.05]}


def label(s, size, position=(0, 0, -0.01), color=(1, 1, 1, 1), name="Label"):
    return node(name, position, [{"type": "TextMesh", "text": s, "size": size, "color": list(color),
                                  "anchor": "MiddleCenter"}])


def control(name, x, y, w, h, texture, extra=(), color=(1, 1, 1, 1)):
    return node(name, (x, y, 0), [collider(w, h), quad(texture, w, h, color)] + list(extra))


def focusable(priority=0):
    return {"type": "Focusable", "priority": priority} if priority else {"type": "Focusable"}


def button(name, x, y, text_, w=0.3, h=0.085, z=-0.05, priority=0):
    return node(name, (x, y, z), [collider(w, h), quad("race_button", w, h), focusable(priority)],
                [label(text_, 0.038)])


def ref(path):
    return {"ref": path}


def panel(w, h, name="Panel"):
    # The panel's collider takes the touches that miss the popup's buttons, so they do not reach
    # the controls behind it (its name is published as a click and ignored).
    return node(name, (0, 0, 0), [collider(w, h), quad("race_panel", w, h)])


# Narrower than this (width / height) the corner groups and the readouts shrink with the width,
# so a portrait screen keeps them apart.
NARROW = 1.0
GAUGE_AREA = 0.34


def anchor(**flags):
    return dict({"type": "GameUIAnchor", "narrowRatio": NARROW}, **flags)


def controls():
    """Four corner groups; each child sits at its offset from the group's corner."""
    assist_blue = (0.25, 0.7, 1.0, 1)
    bottom_right = node("RightSide", (0, 0, 0), [anchor(right=True, bottom=True)], [
        control("GasPedal", -0.12, 0.2, 0.14, 0.28, "race_pedal_gas", [{"type": "GasPedalScript"}]),
        control("ReversePedal", -0.3, 0.17, 0.14, 0.22, "race_pedal_reverse", [{"type": "ReversePedalScript"}]),
        control("HandBrake", -0.12, 0.47, 0.13, 0.13, "race_handbrake"),
    ])
    top_right = node("TopRight", (0, 0, 0), [anchor(right=True, top=True)], [
        control("Pause", -0.06, -0.065, 0.09, 0.09, "race_pause"),
        control("SwitchCamera", -0.17, -0.065, 0.09, 0.09, "race_camera"),
        control("RefreshButton", -0.28, -0.065, 0.09, 0.09, "race_refresh"),
    ])
    bottom_left = node("LeftSide", (0, 0, 0), [anchor(left=True, bottom=True)], [
        node("LeftRightButtons", (0, 0, 0), children=[
            control("RollLeft", 0.12, 0.16, 0.17, 0.17, "race_arrow_left"),
            control("RollRight", 0.33, 0.16, 0.17, 0.17, "race_arrow_right"),
        ]),
        node("SteeringWheelGroup", (0, 0, 0), children=[
            control("SteeringWheel", 0.24, 0.24, 0.4, 0.4, "race_wheel", [{"type": "SteeringWheelScript"}]),
        ]),
    ])
    top_left = node("TopLeft", (0, 0, 0), [anchor(left=True, top=True)], [
        control("ABS", 0.06, -0.065, 0.09, 0.09, "race_abs", [{"type": "SwitchScript"}], assist_blue),
        control("ESP", 0.17, -0.065, 0.09, 0.09, "race_esp", [{"type": "SwitchScript"}], assist_blue),
        control("TC", 0.28, -0.065, 0.09, 0.09, "race_tc", [{"type": "SwitchScript"}], assist_blue),
    ])
    return node("Controls", (0, 0, 0), [{"type": "ControlTypeSwitcher",
                                          "steeringWheel": ref("./LeftSide/SteeringWheelGroup"),
                                          "leftRightButtons": ref("./LeftSide/LeftRightButtons")}],
                [bottom_right, top_right, bottom_left, top_left])


def readout(name, y, size, script, color=(1, 1, 1, 1), z=-0.5):
    return node(name, (0, y, z), [{"type": "TextMesh", "text": "", "size": size, "anchor": "MiddleCenter",
                                   "color": list(color)}, {"type": script}])


def hud():
    arrow = node("Arrow", (0, 0, 0), [{"type": "MeshRenderer", "mesh": "box", "size": [0.02, 0.008, 0.09],
                                       "color": [1, 0.8, 0.1, 1], "unlit": True, "castShadows": False}],
                 [node("Tip", (0, 0, 0.045), [{"type": "MeshRenderer", "mesh": "box", "size": [0.045, 0.008, 0.045],
                                                "color": [1, 0.8, 0.1, 1], "unlit": True, "castShadows": False}],
                       rotation=[0, 45, 0])])
    # The readouts hang from the top edge, between the two top corner groups.
    readouts = node("Readouts", (0, 0, 0), [anchor(top=True)], [
        readout("TimerText", -0.06, 0.07, "TimerScript"),
        readout("CheckpointsInfo", -0.125, 0.05, "CheckpointsInfoScript"),
        # The pace at the last split, beside the counter: against the next star on its left, the
        # best run on its right.
        node("Pace", (0, -0.125, -0.5), [{"type": "PaceScript", "starText": ref("./StarPace"),
                                          "bestText": ref("./BestPace")}],
             [node("StarPace", (-0.07, 0, 0), [{"type": "TextMesh", "text": "", "size": 0.04,
                                                "anchor": "MiddleRight"}]),
              node("BestPace", (0.07, 0, 0), [{"type": "TextMesh", "text": "", "size": 0.04,
                                               "anchor": "MiddleLeft"}])]),
        readout("Position", -0.17, 0.045, "RacePositionScript", (0.6, 0.9, 1, 1)),
        readout("InfoText", -0.215, 0.04, "InfoTextScript", (1, 0.85, 0.3, 1), z=-2),
        # The checkpoint pointer, tipped toward the viewer so its turn reads on the flat display.
        node("Waypointer", (0, -0.27, -0.5), [{"type": "WaypointerScript"}], [arrow]),
    ])
    return [
        readouts,
        node("Countdown", (0, 0.12, -0.5), [{"type": "TextMesh", "text": "", "size": 0.16, "anchor": "MiddleCenter",
                                             "color": [1, 0.85, 0.25, 1]}, {"type": "StartCountdown"}]),
        # The tilt hint sits where the hidden steering controls would be.
        node("Gyroscope", (0, 0, 0), [quad("race_tilt", 0.14, 0.14),
                                      anchor(left=True, bottom=True, offset=[0.24, 0.2])], active=False),
        # The gauge's area: on the left, below the assist toggles and above the steering controls,
        # where it covers neither the car (in the default camera) nor a control.
        node("Gauges", (0, 0, 0), [{"type": "SpeedometerScript", "area": [GAUGE_AREA, GAUGE_AREA],
                                    **{"speedometer%d" % i: ref("./speedometer%d" % i) for i in range(1, 5)}},
                                   anchor(left=True, top=True, offset=[0.02 + GAUGE_AREA / 2, -0.12 - GAUGE_AREA / 2])],
             [node("speedometer%d" % i, (0, 0, 0), [{"type": "SpeedometerUI", "LoadSettingsFromFile": True,
                                                      "ConfigurationAsset": "speedometer%d" % i},
                                                     {"type": "SpeedometerControl"}], active=False)
              for i in range(1, 5)], tag="Speedometer"),
    ]


def stars():
    groups = []
    for n, gname in ((1, "OneStar"), (2, "TwoStars"), (3, "ThreeStars")):
        images = [node("Star%d" % (k + 1), ((k - (n - 1) / 2) * 0.13, 0, 0), [quad("race_star", 0.12, 0.12)],
                       active=False) for k in range(n)]
        groups.append(node(gname, (0, 0, 0), children=images, active=False))
    return node("Stars", (0, 0.1, -0.04), [{"type": "StarsManager"}], groups)


def marker(name, y, kind, options):
    """An option row's frame; it glides between the option buttons themselves (kept just in front
    of them, it has no collider, so touches reach the buttons)."""
    return node(name, (0, y, -0.07), [quad("race_marker", 0.22, 0.105),
                                      {"type": "OptionSelectorScript", "optionType": kind,
                                       "options": [ref("../" + o) for o in options], "speed": 0.5}])


def fit_screen(w, h):
    """A popup shrinks on a screen too narrow for its panel."""
    return {"type": "GameUIAnchor", "fit": [w, h]}


def popups():
    pause = node("PauseMenu", (0, 0, -1), [fit_screen(1.04, 0.86)], [
        panel(1.04, 0.86),
        label("PAUSED", 0.07, (0, 0.34, -0.05), name="Title"),
        node("StarTimes", (0, 0.283, -0.05), [{"type": "TextMesh", "text": "", "size": 0.025,
                                               "color": [1, 0.85, 0.4, 1], "anchor": "MiddleCenter"},
                                              {"type": "StarThresholdsText"}]),
        button("ContinueButton", 0, 0.22, "CONTINUE", w=0.36, priority=2),
        label("CONTROLS", 0.032, (0, 0.115, -0.05), (0.75, 0.8, 0.85, 1), name="ControlsCaption"),
        button("LeftRightMode", -0.22, 0.05, "BUTTONS", w=0.2),
        button("WheelMode", 0, 0.05, "WHEEL", w=0.2),
        button("GyroMode", 0.22, 0.05, "TILT", w=0.2),
        marker("ControlMarker", 0.05, "controlType", ["LeftRightMode", "WheelMode", "GyroMode"]),
        label("SPEED UNITS", 0.032, (0, -0.045, -0.05), (0.75, 0.8, 0.85, 1), name="UnitsCaption"),
        button("MPHButton", -0.11, -0.11, "MPH", w=0.2),
        button("KMHButton", 0.11, -0.11, "KM/H", w=0.2),
        marker("UnitsMarker", -0.11, "speedUnits", ["MPHButton", "KMHButton"]),
        button("RetryButton", -0.3, -0.3, "RETRY", w=0.26),
        button("OptionsButton", 0, -0.3, "OPTIONS", w=0.26),
        button("MenuButton", 0.3, -0.3, "MENU", w=0.26),
    ], active=False)
    # The result on the left, the mission's leaderboard on the right.
    result = -0.33
    result_stars = stars()
    result_stars["position"][0] = result
    win = node("WinMenu", (0, 0, -1), [fit_screen(1.56, 0.7)], [
        panel(1.56, 0.7),
        label("FINISHED!", 0.07, (result, 0.28, -0.05), name="Title"),
        label("", 0.036, (result, 0.205, -0.05), (1, 0.85, 0.4, 1), name="ResultTime"),
        result_stars,
        node("NextButton", (result, -0.06, -0.05), [collider(0.6, 0.085), quad("race_button", 0.6, 0.085),
                                                     focusable(2)], [label("", 0.036)]),
        button("RetryButton", result - 0.17, -0.2, "RETRY"),
        button("MenuButton", result + 0.17, -0.2, "MENU"),
        node("Board", (0.45, 0.27, -0.05), [{"type": "TextMesh", "text": "", "size": 0.03, "color": [1, 1, 1, 1],
                                             "anchor": "UpperCenter"},
                                            {"type": "BoardText", "showSubmission": True}]),
    ], active=False)
    death = node("DeathMenu", (0, 0, -1), [fit_screen(1.0, 0.5)], [
        panel(1.0, 0.5),
        label("RACE LOST", 0.07, (0, 0.14, -0.05), (1, 0.45, 0.4, 1), name="Title"),
        label("", 0.036, (0, 0.05, -0.05), (1, 0.85, 0.8, 1), name="Reason"),
        button("RetryButton", -0.17, -0.08, "RETRY", priority=1),
        button("MenuButton", 0.17, -0.08, "MENU"),
    ], active=False)
    loading = node("LoadingMenu", (0, 0, -1.5), children=[
        node("Panel", (0, 0, 0), [collider(4, 1.2), quad("race_panel", 4, 1.2, (1, 1, 1, 1))]),
        label("LOADING...", 0.07, (0, 0, -0.05), name="Title"),
    ], active=False)
    waiting = node("WaitingMenu", (0, 0, -1), [{"type": "WaitingPopupScript", "logText": ref("./Status")},
                                               fit_screen(1.1, 0.5)], [
        panel(1.1, 0.5),
        label("ONLINE RACE", 0.06, (0, 0.15, -0.05), name="Title"),
        label("", 0.036, (0, 0.03, -0.05), (0.8, 0.9, 1, 1), name="Status"),
        button("MenuButton", 0, -0.13, "MENU"),
    ], active=False)
    # The keyboard focus: four bars laid around the focused popup button. Drawn with the
    # see-through surfaces, in order, so they come after the popup's panel and stay bright.
    bar = {"type": "MeshRenderer", "mesh": "quad", "size": [1, 1, 1], "color": [1, 1, 1, 1], "unlit": True,
           "transparent": True, "castShadows": False}
    bars = [node(n, (0, 0, 0), [dict(bar)]) for n in ("Top", "Bottom", "Left", "Right")]
    frame = node("FocusFrame", (0, 0, 0), children=bars, active=False)
    menus = [pause, win, death, loading, waiting, frame]
    script = {"type": "PopupMenuScript", "controls": ref("../Controls"), "pauseMenu": ref("./PauseMenu"),
              "deathMenu": ref("./DeathMenu"), "winMenu": ref("./WinMenu"), "loadingMenu": ref("./LoadingMenu"),
              "waitingMenu": ref("./WaitingMenu"), "nextLevelButton": ref("./WinMenu/NextButton"),
              "resultTime": ref("./WinMenu/ResultTime"), "lossReason": ref("./DeathMenu/Reason")}
    focus = {"type": "PopupFocus", "frame": ref("./FocusFrame"), "frameThickness": 0.008, "frameMargin": 0.008,
             "frameLift": 0.03}
    return node("Popups", (0, 0, 0), [script, focus, {"type": "OptionsPage"}], menus)


def display():
    camera = node("UICamera", (0, 0, -5), [{"type": "Camera", "orthographic": True, "orthographicSize": 0.5,
                                            "nearClipPlane": 0.1, "farClipPlane": 20, "depth": 1,
                                            "clearFlags": "Depth", "cullingMask": ["UI"]}])
    # The race's music loop, on the music bus (its volume is the player's music setting).
    music = node("RaceMusic", (0, 0, 0), [{"type": "AudioSource", "clip": "music_race", "loop": True,
                                           "playOnAwake": True, "bus": "music", "volume": 0.45}])
    return node("RaceDisplay", (0, -500, 5), children=[camera, controls()] + hud() + [popups(), music])


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--root", default=str(Path(__file__).resolve().parent.parent))
    ap.add_argument("--no-textures", action="store_true", help="write the template only")
    args = ap.parse_args()
    root = Path(args.root)
    out = root / "assets" / "templates" / "Race" / "Display.json"
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text(json.dumps(display(), indent=1) + "\n")
    print("wrote", out.relative_to(root))
    if not args.no_textures:
        tex_dir = root / "assets" / "textures"
        tex_dir.mkdir(parents=True, exist_ok=True)
        for name, canvas in textures().items():
            w, h = (64, 64) if name == "race_panel" else (SIZE, SIZE)
            write_png(tex_dir / (name + ".png"), w, h, canvas.render(w, h))
            print("wrote", (tex_dir / (name + ".png")).relative_to(root))


if __name__ == "__main__":
    main()
