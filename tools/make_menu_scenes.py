#!/usr/bin/env python3
"""Writes the first scene and the menu scene (assets/scenes/first.json, assets/scenes/menu.json).

The menu is a 3D scene seen through its main camera: the showroom with the nine cars on a
turntable, the levels page with one group of six missions per car, and the loading page. Every
button is an object with a collider whose name is its command. Run from the repository root."""
import json
from pathlib import Path

OUT = Path(__file__).resolve().parent.parent / "assets" / "scenes"

CARS = [  # name, body colour, length, width, height
    ("Lamborghini", [0.95, 0.75, 0.05], 4.5, 2.0, 1.15),
    ("Audi", [0.75, 0.77, 0.8], 4.6, 1.9, 1.35),
    ("Chevrolet", [0.85, 0.1, 0.1], 4.8, 1.95, 1.3),
    ("Saleen", [0.1, 0.3, 0.85], 4.5, 2.0, 1.15),
    ("Nissan", [0.95, 0.95, 0.97], 4.6, 1.9, 1.3),
    ("Mustang", [0.15, 0.55, 0.25], 4.8, 1.9, 1.35),
    ("Acura", [0.55, 0.1, 0.55], 4.4, 1.9, 1.2),
    ("Aston", [0.2, 0.22, 0.25], 4.7, 1.95, 1.25),
    ("Ferrari", [0.8, 0.0, 0.0], 4.6, 2.0, 1.15),
]

# Buttons sit in a plane 5.5 units in front of the camera; a landscape page spans about 9 x 5
# units of it, a portrait page about 5.5 x 9.5.
CAMERA_Z = -7
PLANE_Z = -1.5
BUTTON = [0.25, 0.3, 0.42]
ACCENT = [0.95, 0.55, 0.1]
SHOWROOM_Z = 2.5
LOCKED = [0.3, 0.3, 0.33]


def obj(name, position=None, components=None, children=None, **extra):
    node = {"name": name}
    if position is not None:
        node["position"] = position
    node.update(extra)
    if components:
        node["components"] = components
    if children:
        node["children"] = children
    return node


def ref(path):
    return {"ref": path}


def portrait(node, x, y, scale=1):
    """Where the object goes in a portrait window (the plane's z stays)."""
    place = {"type": "PortraitPlacement", "position": [x, y, node["position"][2]]}
    if scale != 1:
        place["scale"] = scale
    node.setdefault("components", []).append(place)
    return node


def text(content, size, color=(1, 1, 1), anchor="MiddleCenter"):
    return {"type": "TextMesh", "text": content, "size": size, "color": list(color), "anchor": anchor}


def box(size, color, **kw):
    c = {"type": "MeshRenderer", "mesh": "box", "size": size, "color": list(color)}
    c.update(kw)
    return c


def quad(size, texture, **kw):
    c = {"type": "MeshRenderer", "mesh": "quad", "size": [size[0], size[1], 1], "texture": texture,
         "transparent": True, "unlit": True}
    c.update(kw)
    return c


def collider(size):
    return {"type": "BoxCollider", "size": size}


def focusable(priority=0):
    return {"type": "Focusable", "priority": priority} if priority else {"type": "Focusable"}


def button(name, label, position, notify, size=(1.6, 0.5), color=BUTTON, text_size=0.24, extra=None, priority=0):
    comps = [box([size[0], size[1], 0.08], color, unlit=True), collider([size[0], size[1], 0.1])]
    if notify:
        comps.append({"type": "MenuButton", "notifyObject": ref(notify)})
        comps.append(focusable(priority))
    comps += extra or []
    return obj(name, position, comps,
               [obj("Label", [0, 0, -0.06], [text(label, text_size)])])


def camera_and_light(background):
    # The camera's view widens until the page frame (landscape or portrait) fits the window.
    return [
        obj("MainCamera", [0, 1.6, CAMERA_Z], [{"type": "Camera", "fieldOfView": 50, "nearClipPlane": 0.1,
                                           "farClipPlane": 200, "clearFlags": "Skybox",
                                           "backgroundColor": background},
                                          {"type": "MenuViewFrame", "frame": [9.2, 5.2], "portraitFrame": [5.6, 9.8],
                                           "distance": PLANE_Z - CAMERA_Z}], tag="MainCamera"),
        obj("Sun", [0, 10, -5], [{"type": "Light", "color": [1, 0.97, 0.9], "intensity": 1.1}],
            rotation=[50, 30, 0]),
        obj("Sky", None, [{"type": "Skybox", "topColor": [0.05, 0.07, 0.16], "horizonColor": [0.28, 0.22, 0.35],
                           "groundColor": [0.06, 0.06, 0.08], "ambientColor": [0.45, 0.45, 0.5]}]),
    ]


def music(clip):
    """The scene's music loop, on the music bus (its volume is the player's music setting)."""
    return obj("Music", None, [{"type": "AudioSource", "clip": clip, "loop": True, "playOnAwake": True,
                                "bus": "music", "volume": 0.6}])


def sounds():
    return obj("SoundEffects", None, [
        {"type": "AudioSource"},
        {"type": "SoundEffects", "checkPointSound": "checkpoint", "deathSound": "death", "winSound": "win",
         "pauseSound": "pause", "buttonClick": "buttonClick", "buttonClick2": "buttonClick2",
         "buttonClick3": "buttonClick3"},
    ])


def showroom_car(name, color, length, width, height):
    wheels = []
    r = 0.36
    for i, (x, z) in enumerate([(-1, 1), (1, 1), (-1, -1), (1, -1)]):
        wheels.append(obj(f"Wheel{i}", [x * (width / 2 - 0.05), r, z * (length / 2 - 0.8)],
                          [{"type": "MeshRenderer", "mesh": "wheel", "radius": r, "width": 0.26}]))
    return obj(name, [0, 0.35, SHOWROOM_Z], [
        {"type": "MeshRenderer", "mesh": "carBody", "size": [width, height, length], "color": color},
        {"type": "MenuSlideEffect", "startPosition": [0, 0.35, SHOWROOM_Z], "moveVector": [0, 10, 0], "speed": 0.1},
    ], wheels, active=False)


def rating_bar(label, y, portrait_y):
    segments = [obj(f"Segment{i}", [-0.9 + i * 0.095, 0, 0], [box([0.075, 0.14, 0.04], ACCENT, unlit=True)],
                    active=False) for i in range(20)]
    return portrait(obj(f"{label}Rating", [-2.9, y, PLANE_Z], [], [
        obj("Caption", [-1.05, 0, -0.02], [text(label, 0.16, anchor="MiddleRight")]),
        obj("Bar", [0, 0, 0], [{"type": "ProgressBarScript",
                                 "items": [ref(f"./Segment{i}") for i in range(20)]}], segments),
        obj("Percent", [1.15, 0, -0.02], [text("00.0", 0.16, (1, 0.85, 0.4)),
                                         {"type": "NumberTextChangeScript"}]),
    ]), 0.25, portrait_y)


def cars_page():
    children = [
        obj("Turntable", [0, 0, SHOWROOM_Z], [{"type": "MeshRenderer", "mesh": "cylinder", "radius": 2.8, "height": 0.3,
                                       "color": [0.2, 0.2, 0.25]}, {"type": "RotateScript"}],
            [showroom_car(*c) for c in CARS]),
        portrait(obj("Title", [0, 3.45, PLANE_Z], [text("", 0.5, (1, 1, 1))]), 0, 4.95),
        portrait(obj("LockedCarName", [0, 2.95, PLANE_Z], [text("", 0.28, (0.8, 0.82, 0.9))]), 0, 4.45),
        portrait(obj("ChooseCar", [0, 3.95, PLANE_Z], [text("CHOOSE YOUR CAR", 0.2, (1, 0.8, 0.3)),
                                                       {"type": "ColorChangeScript", "range": 0.5,
                                                        "changeValue": 0.016}]), 0, 5.5),
        obj("LockedImage", [0, 2.2, PLANE_Z], [quad([0.9, 0.9], "menu_icon_locked"), {"type": "TrembleAnimationScript"}],
            active=False),
        # In a portrait window: the arrows close beside the car, the modes in two rows below it.
        portrait(button("Prev", "<", [-3.9, 1.1, PLANE_Z], "Showroom", size=(0.7, 0.7), text_size=0.5), -2.2, 1.1),
        portrait(button("Next", ">", [3.9, 1.1, PLANE_Z], "Showroom", size=(0.7, 0.7), text_size=0.5), 2.2, 1.1),
        portrait(button("StartSportMode", "SPORT", [-2.7, -0.55, PLANE_Z], "PageManager"), -0.9, -1.2),
        portrait(button("StartCityMode", "CITY", [-0.9, -0.55, PLANE_Z], "PageManager"), 0.9, -1.2),
        portrait(button("NextToLevels", "MISSIONS", [0.9, -0.55, PLANE_Z], "PageManager", color=ACCENT,
                        extra=[{"type": "SizeChangeAnimationScript", "scaleSize": [0.06, 0.06, 0],
                                "scaleSpeed": 0.08}], priority=2), -0.9, -1.9),
        portrait(button("LockedCampaignButton", "LOCKED", [0.9, -0.55, PLANE_Z], None, color=LOCKED), -0.9, -1.9),
        portrait(button("StartOnlineMode", "ONLINE", [2.7, -0.55, PLANE_Z], "PageManager"), 0.9, -1.9),
        portrait(button("LockedOnlineButton", "LOCKED", [2.7, -0.55, PLANE_Z], None, color=LOCKED), 0.9, -1.9),
        rating_bar("Engine", 3.0, 3.9), rating_bar("Speed", 2.72, 3.62), rating_bar("Brakes", 2.44, 3.34),
        rating_bar("Controls", 2.16, 3.06),
        portrait(button("OptionsButton", "OPTIONS", [3.55, 3.25, PLANE_Z], "PageManager", size=(1.0, 0.36),
                        text_size=0.18), -1.95, 6.05),
        portrait(button("QuitButton", "QUIT", [3.55, 2.8, PLANE_Z], "PageManager", size=(1.0, 0.36),
                        text_size=0.18), -0.85, 6.05),
    ]
    return obj("CarsPage", None, [], children)


def quit_page():
    return obj("QuitPage", None, [], [
        obj("Question", [0, 2.6, PLANE_Z], [text("LEAVE VELMORINE?", 0.4, (1, 0.8, 0.3))]),
        button("QuitYes", "YES", [-1.0, 1.4, PLANE_Z], "PageManager"),
        button("QuitNo", "NO", [1.0, 1.4, PLANE_Z], "PageManager", priority=2),
    ], active=False)


def focus_frame():
    """The keyboard focus: four bright bars the menu's focus lays around the focused button."""
    bars = [obj(name, None, [box([1, 1, 0.02], [1, 0.92, 0.35], unlit=True, castShadows=False)])
            for name in ("Top", "Bottom", "Left", "Right")]
    return obj("FocusFrame", None, [], bars, active=False)


def level_entry(index):
    col, row = index % 3, index // 3
    x, y = -2.7 + col * 2.7, 2.55 - row * 1.75
    # Two columns of three in a portrait window.
    portrait_x, portrait_y = -1.3 + (index % 2) * 2.6, 4.2 - (index // 2) * 1.7
    stars = [obj(f"Star{i}", [-0.42 + i * 0.42, -0.48, -0.06], [quad([0.36, 0.36], "menu_star_black")]) for i in range(3)]
    return portrait(obj(f"Level{index}", [x, y, PLANE_Z], [
        box([2.4, 1.5, 0.08], [0.16, 0.18, 0.26], unlit=True),
        collider([2.4, 1.5, 0.1]),
        focusable(),
        {"type": "LevelContainerScript", "levelIndex": index, "typeIcon": ref("./Icon"),
         "checkpointIocn": "menu_icon_checkpoints", "jumpIcon": "menu_icon_jump", "lapIcon": "menu_icon_lap",
         "raceIcon": "menu_icon_race", "lockedIcon": "menu_icon_locked",
         "starIcons": [ref(f"./Star{i}") for i in range(3)], "blackStarIcon": "menu_star_black",
         "yellowStarIcon": "menu_star_yellow", "titleText": ref("./Title")},
    ], [
        obj("Icon", [0, 0.3, -0.06], [quad([0.6, 0.6], "menu_icon_locked")]),
        obj("Title", [0, -0.12, -0.06], [text("Locked", 0.22)]),
    ] + stars), portrait_x, portrait_y)


def levels_page():
    groups = []
    for name, *_ in CARS:
        groups.append(obj("Levels" + name, None, [{"type": "SelectedCarGroup"}],
                          [obj("Entries", None, [], [level_entry(i) for i in range(6)], active=False)]))
    return obj("LevelsPage", None, [], [
        portrait(obj("Heading", [0, 3.85, PLANE_Z], [text("MISSIONS", 0.36, (1, 0.8, 0.3))]), 0, 5.6),
        portrait(button("BackToCars", "BACK", [-3.4, -0.6, PLANE_Z], "PageManager"), 0, -1.0),
    ] + groups)


def loading_page():
    return obj("LoadingPage", None, [], [
        # Long lines shrink in a portrait window.
        portrait(obj("LevelTitle", [0, 3.4, PLANE_Z], [text("", 0.5)]), 0, 3.6, 0.7),
        portrait(obj("LevelDescription", [0, 2.75, PLANE_Z], [text("", 0.3, (1, 0.85, 0.4))]), 0, 3.0, 0.6),
        portrait(obj("Hint1", [0, 2.1, PLANE_Z], [text("", 0.22)]), 0, 2.4, 0.6),
        portrait(obj("Hint2", [0, 1.75, PLANE_Z], [text("", 0.22)]), 0, 2.1, 0.6),
        portrait(obj("StarTimes", [0, 1.4, PLANE_Z], [text("", 0.17, (1, 0.85, 0.4)), {"type": "StarThresholdsText"}]),
                 0, 1.75, 0.5),
        obj("Spinner", [0, 0.7, PLANE_Z], [quad([0.8, 0.8], "menu_spinner_0"),
                                            {"type": "GifScript", "framesPerSecond": 12,
                                             "frames": [f"menu_spinner_{i}" for i in range(8)]}]),
        obj("LoadingText", [0, -0.1, PLANE_Z], [text("LOADING...", 0.26), {"type": "ColorChangeScript"}]),
        # The mission's leaderboard, the player's rank and the top five, beside the spinner.
        portrait(obj("Board", [2.9, 1.0, PLANE_Z], [text("", 0.19, anchor="UpperCenter"), {"type": "BoardText"}]),
                 0, -0.4, 0.7),
    ], active=False)


def menu_scene():
    objects = camera_and_light([0.08, 0.08, 0.12]) + [
        sounds(),
        music("music_menu"),
        obj("MenuInput", None, [{"type": "MenuInputManager"},
                                {"type": "MenuFocus", "frame": ref("FocusFrame"), "frameThickness": 0.05,
                                 "frameMargin": 0.05, "frameLift": 0.12,
                                 "backButtons": ["QuitNo", "BackToCars", "QuitButton"]}]),
        obj("Performance", None, [{"type": "PerformanceUtilScript"}]),
        obj("Options", None, [{"type": "OptionsPage"}]),
        obj("PageManager", None, [{
            "type": "MenuPageManager", "carsPage": ref("CarsPage"), "levelsPage": ref("LevelsPage"),
            "loadingPage": ref("LoadingPage"), "title": ref("LoadingPage/LevelTitle"),
            "levelDescription": ref("LoadingPage/LevelDescription"), "getStarsHint1": ref("LoadingPage/Hint1"),
            "getStarsHint2": ref("LoadingPage/Hint2"), "totalStarsText": ref("TotalStars/Value"),
            "quitPage": ref("QuitPage")}]),
        portrait(obj("TotalStars", [3.7, 3.9, PLANE_Z], [], [
            obj("Star", [-0.45, 0, 0], [quad([0.3, 0.3], "menu_star_yellow")]),
            obj("Value", [0.05, 0, -0.02], [text("0", 0.22, anchor="MiddleLeft")]),
        ]), 1.9, 6.05),
        obj("Showroom", None, [
            {"type": "Menu3DObjectSelectorController",
             "registered3dObjects": [ref(f"CarsPage/Turntable/{c[0]}") for c in CARS],
             "title": ref("CarsPage/Title"), "lockedName": ref("CarsPage/LockedCarName"),
             "lockedImage": ref("CarsPage/LockedImage"),
             "campaignButton": ref("CarsPage/NextToLevels"), "lockedCampaignButton": ref("CarsPage/LockedCampaignButton"),
             "onlineButton": ref("CarsPage/StartOnlineMode"), "lockedOnlineButton": ref("CarsPage/LockedOnlineButton")},
            {"type": "ObjectParameterManager",
             "engine": {"progressBar": ref("CarsPage/EngineRating/Bar"), "percentText": ref("CarsPage/EngineRating/Percent")},
             "speed": {"progressBar": ref("CarsPage/SpeedRating/Bar"), "percentText": ref("CarsPage/SpeedRating/Percent")},
             "brakes": {"progressBar": ref("CarsPage/BrakesRating/Bar"), "percentText": ref("CarsPage/BrakesRating/Percent")},
             "controls": {"progressBar": ref("CarsPage/ControlsRating/Bar"),
                          "percentText": ref("CarsPage/ControlsRating/Percent")}},
        ]),
        cars_page(), levels_page(), loading_page(), quit_page(), focus_frame(),
        obj("Floor", [0, -0.05, 20], [box([60, 0.1, 40], [0.1, 0.1, 0.13])]),
    ]
    return {"objects": objects}


def first_scene():
    return {"objects": camera_and_light([0, 0, 0]) + [
        obj("Services", None, [{"type": "NativeController"}, {"type": "InterstitialPresenter"},
                               {"type": "RatePromptPresenter"}]),
        obj("Logo", [0, 1.8, PLANE_Z], [text("VELMORINE", 0.8, (1, 0.75, 0.2))]),
        obj("Loader", None, [{"type": "SceneLauncher", "sceneName": "menu", "delay": 0.5}]),
    ]}


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    for name, scene in (("first", first_scene()), ("menu", menu_scene())):
        (OUT / f"{name}.json").write_text(json.dumps(scene, indent=1) + "\n")


if __name__ == "__main__":
    main()
