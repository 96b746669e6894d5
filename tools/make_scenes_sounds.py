#!/usr/bin/env python3
"""Writes the thunder clips of the rain storm (assets/sounds/thunder_N.wav): filtered noise with a
sharp crack and a long rumbling decay, 16-bit mono PCM. Deterministic (fixed seeds)."""
import math
import random
import struct
import sys
from pathlib import Path

RATE = 22050


def thunder(seed, seconds):
    rng = random.Random(seed)
    n = int(RATE * seconds)
    out = []
    low = 0.0
    lower = 0.0
    for i in range(n):
        t = i / RATE
        white = rng.uniform(-1, 1)
        low += 0.08 * (white - low)        # rumble: heavy low-pass
        lower += 0.02 * (low - lower)
        crack = white * math.exp(-t * 18) * 0.6
        rumble = lower * 6.0 * math.exp(-t * 1.6) * (0.6 + 0.4 * math.sin(t * 7 + seed))
        out.append(max(-1.0, min(1.0, crack + rumble)))
    return out


def write_wav(path, samples):
    data = b"".join(struct.pack("<h", int(s * 32000)) for s in samples)
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16)
    header += b"data" + struct.pack("<I", len(data))
    path.write_bytes(header + data)


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
    sounds = root / "assets" / "sounds"
    sounds.mkdir(parents=True, exist_ok=True)
    for k, (seed, secs) in enumerate([(11, 1.6), (23, 2.0)], start=1):
        write_wav(sounds / f"thunder_{k}.wav", thunder(seed, secs))


if __name__ == "__main__":
    main()
