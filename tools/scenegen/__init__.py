"""The pieces of the race-scene generator (tools/make_scenes.py)."""
