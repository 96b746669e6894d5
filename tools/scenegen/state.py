"""What the generator gathers while it builds the scenes."""
CALIBRATION = {}           # "Car id": the autopilot's measured pace (tools/make_scenes_calibrate.py)
CASUAL = {}                # "Car id": how many times longer the casual autopilot took
TRACKS = []                # sampled lines of the current scene's tracks, kept free of decoration
CHECKPOINT_TEMPLATES = {}  # template path: its own timeToAdd
