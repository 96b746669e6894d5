"""Scene-data objects and components as the scene loader reads them, and the looks of the scenes."""
from .geometry import r3, yaw_of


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


LOOKS = {
    "city": dict(ground=(0.32, 0.33, 0.35, 1), road=(0.18, 0.18, 0.2, 1), sky_top=(0.35, 0.55, 0.85, 1),
                 horizon=(0.75, 0.82, 0.9, 1), fog=(0.7, 0.75, 0.8, 1), sun=(1, 0.97, 0.9, 1),
                 sun_rot=(50, 30, 0), ambient=(0.45, 0.45, 0.5, 1), material=0, surface="grass"),
    "desert": dict(ground=(0.86, 0.72, 0.48, 1), road=(0.35, 0.3, 0.27, 1), sky_top=(0.3, 0.55, 0.9, 1),
                   horizon=(0.95, 0.85, 0.7, 1), fog=(0.95, 0.85, 0.7, 1), sun=(1, 0.92, 0.75, 1),
                   sun_rot=(60, -40, 0), ambient=(0.55, 0.5, 0.42, 1), material=0, surface="sand"),
    "mountains": dict(ground=(0.3, 0.45, 0.25, 1), road=(0.22, 0.22, 0.23, 1), sky_top=(0.35, 0.4, 0.5, 1),
                      horizon=(0.6, 0.65, 0.7, 1), fog=(0.55, 0.6, 0.65, 1), sun=(0.85, 0.87, 0.95, 1),
                      sun_rot=(40, 120, 0), ambient=(0.4, 0.42, 0.45, 1), material=1, surface="grass"),
    "winter": dict(ground=(0.92, 0.94, 0.97, 1), road=(0.4, 0.42, 0.46, 1), sky_top=(0.55, 0.65, 0.8, 1),
                   horizon=(0.85, 0.88, 0.92, 1), fog=(0.85, 0.88, 0.92, 1), sun=(0.95, 0.95, 1, 1),
                   sun_rot=(30, 200, 0), ambient=(0.6, 0.62, 0.68, 1), material=1, surface="snow"),
}

# The loose ground beside the roads: it holds a car that leaves the road to a crawl.
GROUND_SURFACE = {scene: look["surface"] for scene, look in LOOKS.items()}


def road_object(name, points, closed, look, width=12.0, banking=None, embankment=2.5):
    road = {"type": "SplineRoad", "points": [r3(p) for p in points], "width": width,
            "closed": closed, "materialType": look["material"], "embankment": embankment,
            "groundLevel": 0}
    if embankment > 0:  # the sides of a raised road are the scene's loose ground
        road["shoulder"] = look["surface"]
        road["shoulderColor"] = [round(c * 0.92, 3) for c in look["ground"][:3]] + [1]
    if banking:
        road["banking"] = banking
    surface = obj("Surface", components=[{"type": "SurfaceScript"}], tag="Road")
    return obj(name, components=[road], children=[obj("Marker", components=[{"type": "RoadMarker"}],
                                                      children=[surface])])


def trigger(name, pos, yaw, size, comp, layer=None):
    return obj(name, position=pos, rotation=[0, yaw, 0], layer=layer,
               components=[box_collider(size, trigger=True), {"type": comp}])


def start_marker(pos, heading):
    """The start: the car is placed 0.2 m above it, so it stands on the road surface itself."""
    return obj("Start", position=pos, rotation=[0, yaw_of(heading), 0], tag="StartPosition")


def finish_visual(pos, yaw, width):
    return obj("FinishBanner", position=[pos[0], pos[1] + 6, pos[2]], rotation=[0, yaw, 0],
               components=[mesh("box", (1, 1, 1, 1), size=[width + 2, 1.2, 0.3])],
               children=[obj("PostL", position=[-(width / 2 + 1), -3, 0],
                             components=[mesh("box", (0.8, 0.1, 0.1, 1), size=[0.4, 6, 0.4])]),
                         obj("PostR", position=[(width / 2 + 1), -3, 0],
                             components=[mesh("box", (0.8, 0.1, 0.1, 1), size=[0.4, 6, 0.4])])])


def route_object(samples, closed, speed_cap=None, grip=None, speeds=None):
    """The driving line the robots and the autopilot follow (every other sample)."""
    c = {"type": "DrivingRoute", "points": [r3(p) for p in samples[::2]], "closed": closed}
    if speed_cap:
        c["maxSpeed"] = speed_cap
    if grip:
        c["grip"] = grip
    if speeds:
        c["speeds"] = [round(s, 2) for s in speeds[::2]]
    return obj("Route", components=[c])
