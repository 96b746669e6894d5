#!/usr/bin/env python3
"""Writes the terrain foliage assets: the tree templates "BigTree" and "Tree" and the grass
textures "Grass" and "Grass2". Run from the repository root."""
import json
import random
import struct
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent / "assets"


def tree(name, trunk_height, crown_radius, crown_color):
    return {"name": name, "components": [], "children": [
        {"name": "Trunk", "position": [0, trunk_height / 2, 0],
         "components": [{"type": "MeshRenderer", "mesh": "cylinder", "radius": 0.18, "height": trunk_height,
                         "color": [0.36, 0.24, 0.14]}]},
        {"name": "Crown", "position": [0, trunk_height + crown_radius * 0.7, 0],
         "components": [{"type": "MeshRenderer", "mesh": "sphere", "radius": crown_radius, "color": crown_color}]},
    ]}


def grass_png(path, base, seed):
    rng = random.Random(seed)
    size = 64
    rows = []
    for _ in range(size):
        row = b"\x00"
        for _ in range(size):
            k = rng.uniform(0.75, 1.2)
            row += bytes(min(255, int(c * k)) for c in base) + b"\xff"
        rows.append(row)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    path.write_bytes(png)


def main():
    (ROOT / "templates").mkdir(parents=True, exist_ok=True)
    (ROOT / "textures").mkdir(parents=True, exist_ok=True)
    (ROOT / "templates" / "BigTree.json").write_text(json.dumps(tree("BigTree", 3.2, 2.0, [0.16, 0.4, 0.14]), indent=1) + "\n")
    (ROOT / "templates" / "Tree.json").write_text(json.dumps(tree("Tree", 2.0, 1.2, [0.22, 0.5, 0.18]), indent=1) + "\n")
    grass_png(ROOT / "textures" / "Grass.png", (70, 130, 50), 1)
    grass_png(ROOT / "textures" / "Grass2.png", (95, 140, 60), 2)


if __name__ == "__main__":
    main()
