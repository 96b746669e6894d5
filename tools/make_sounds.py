#!/usr/bin/env python3
"""Synthesises the game's interface, race and ambience clips into assets/sounds/ as small 16-bit
mono PCM WAV files (22050 Hz). Deterministic: fixed seeds, no input files.

  checkpoint, death, win, pause, buttonClick, buttonClick2, buttonClick3   one-shots
  engine                                                                   seamless engine loop
  thunder_1, thunder_2, thunder_3                                          the storm's thunder claps
  rain, wind                                                               seamless ambience loops
  crash, knock                                                             a hard and a light impact
  skid                                                                     seamless tyre squeal loop

Usage: make_sounds.py [REPO_ROOT]
"""
import math
import random
import struct
import sys
from pathlib import Path

RATE = 22050


def tone(freq, seconds, shape="sine", attack=0.005, decay=8.0, volume=0.6):
    n = int(RATE * seconds)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = freq(t) if callable(freq) else freq
        phase += 2 * math.pi * f / RATE
        if shape == "sine":
            v = math.sin(phase)
        elif shape == "square":
            v = 0.6 if math.sin(phase) >= 0 else -0.6
        else:  # triangle
            v = 2 / math.pi * math.asin(math.sin(phase))
        env = min(1.0, t / attack) * math.exp(-t * decay)
        out.append(v * env * volume)
    return out


def mix(*parts):
    n = max(len(p) for p, _ in parts)
    out = [0.0] * n
    for samples, offset in parts:
        start = int(offset * RATE)
        for i, s in enumerate(samples):
            if start + i < n:
                out[start + i] += s
            else:
                out.append(s)
                n += 1
    return out


def notes(seq, length, shape="triangle", decay=4.0, volume=0.45):
    """A short melody: seq of (frequency, start seconds)."""
    return mix(*[(tone(f, length, shape, decay=decay, volume=volume), t) for f, t in seq])


def click(freq, seconds, seed):
    rng = random.Random(seed)
    body = tone(freq, seconds, "sine", attack=0.001, decay=60, volume=0.7)
    return [s + rng.uniform(-1, 1) * 0.25 * math.exp(-i / RATE * 300) for i, s in enumerate(body)]


def engine_loop(seconds=1.0, base=55.0):
    # Whole numbers of cycles of every partial, so the loop joins without a click.
    n = int(RATE * seconds)
    f0 = round(base * seconds) / seconds
    out = []
    for i in range(n):
        t = i / RATE
        v = 0.0
        for k, a in ((1, 0.55), (2, 0.3), (3, 0.18), (4, 0.12), (6, 0.06)):
            v += a * math.sin(2 * math.pi * f0 * k * t)
        # Firing pulses: a rectified train at four pulses per base cycle.
        pulse = max(0.0, math.sin(2 * math.pi * f0 * 4 * t)) ** 6
        out.append(0.5 * v + 0.25 * pulse - 0.05)
    return out


def filtered_noise(seconds, seed, smooth, volume, wobble=0.0, wobble_hz=0.0):
    rng = random.Random(seed)
    n = int(RATE * seconds)
    low = 0.0
    out = []
    for i in range(n):
        low += smooth * (rng.uniform(-1, 1) - low)
        gain = 1.0 + wobble * math.sin(2 * math.pi * wobble_hz * i / RATE)
        out.append(low * volume * gain)
    return out


def seamless(samples, fade_seconds):
    """Cross-fades the tail into the head so the clip loops without a seam."""
    f = int(fade_seconds * RATE)
    head, body, tail = samples[:f], samples[f:-f], samples[-f:]
    joined = [tail[i] * (1 - i / f) + head[i] * (i / f) for i in range(f)]
    return body + joined


def rain(seconds=2.0):
    hiss = filtered_noise(seconds + 0.4, 5, 0.5, 0.35)
    rng = random.Random(6)
    for _ in range(int(seconds * 60)):  # drops
        at = rng.randrange(len(hiss) - 400)
        amp = rng.uniform(0.05, 0.2)
        for k in range(300):
            hiss[at + k] += amp * math.sin(k * 0.9) * math.exp(-k / 60)
    return seamless(hiss, 0.4)


def wind(seconds=3.0):
    gust = filtered_noise(seconds + 0.6, 9, 0.015, 2.4, wobble=0.45, wobble_hz=1 / (seconds + 0.6))
    return seamless(gust, 0.6)


def thunder(seed, seconds):
    rng = random.Random(seed)
    low = lower = 0.0
    out = []
    for i in range(int(RATE * seconds)):
        t = i / RATE
        white = rng.uniform(-1, 1)
        low += 0.08 * (white - low)
        lower += 0.02 * (low - lower)
        crack = white * math.exp(-t * 14) * 0.55
        rumble = lower * 6.5 * math.exp(-t * 1.4) * (0.6 + 0.4 * math.sin(t * 5 + seed))
        out.append(crack + rumble)
    return out


def impact(seed, seconds, thump_hz, crunch, volume):
    """A collision: a falling low thump under a burst of filtered noise (the crunch)."""
    rng = random.Random(seed)
    low = 0.0
    phase = 0.0
    out = []
    for i in range(int(RATE * seconds)):
        t = i / RATE
        phase += 2 * math.pi * thump_hz * (1 + 1.5 * math.exp(-t * 25)) / RATE
        white = rng.uniform(-1, 1)
        low += 0.35 * (white - low)
        thump = math.sin(phase) * math.exp(-t * 12)
        rattle = low * crunch * math.exp(-t * 9) * (1 + 0.5 * math.sin(t * 170))
        out.append((thump + rattle) * volume * min(1.0, t / 0.002))
    return out


def skid(seconds=1.0):
    """A tyre squeal: a wavering tone near 900 Hz with its overtone over hiss, as a seamless loop.
    The waver repeats a whole number of times in the loop and the tone is faded across the join."""
    rng = random.Random(41)
    n = int(RATE * (seconds + 0.2))
    phase = 0.0
    low = 0.0
    out = []
    for i in range(n):
        t = i / RATE
        f = 880 + 45 * math.sin(2 * math.pi * 3 * t) + 20 * math.sin(2 * math.pi * 7 * t)
        phase += 2 * math.pi * f / RATE
        white = rng.uniform(-1, 1)
        low += 0.6 * (white - low)
        out.append(0.5 * math.sin(phase) + 0.18 * math.sin(2 * phase) + 0.25 * (white - low))
    return seamless(out, 0.2)


def write_wav(path, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = min(1.0, 0.95 / peak)
    data = b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s * scale)) * 32000)) for s in samples)
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16)
    header += b"data" + struct.pack("<I", len(data))
    path.write_bytes(header + data)


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
    out = root / "assets" / "sounds"
    out.mkdir(parents=True, exist_ok=True)
    c5, e5, g5, c6 = 523.25, 659.25, 783.99, 1046.5
    clips = {
        "checkpoint": notes([(g5, 0.0), (c6, 0.08)], 0.3, "square", decay=9, volume=0.35),
        "death": mix((tone(lambda t: 330 - 180 * t, 1.1, "square", decay=2.2, volume=0.4), 0.0),
                     (tone(lambda t: 247 - 140 * t, 1.1, "triangle", decay=2.2, volume=0.35), 0.12)),
        "win": notes([(c5, 0.0), (e5, 0.14), (g5, 0.28), (c6, 0.42), (g5, 0.62), (c6, 0.76)], 0.5,
                     "triangle", decay=3.5),
        "pause": tone(lambda t: 880 - 800 * t, 0.22, "sine", decay=12, volume=0.5),
        "buttonClick": click(1800, 0.06, 1),
        "buttonClick2": click(1200, 0.08, 2),
        "buttonClick3": mix((click(900, 0.07, 3), 0.0), (click(1500, 0.07, 4), 0.05)),
        "engine": engine_loop(),
        "thunder_1": thunder(11, 1.6),
        "thunder_2": thunder(23, 2.0),
        "thunder_3": thunder(37, 1.8),
        "rain": rain(),
        "wind": wind(),
        "crash": impact(51, 0.7, 70, 1.4, 0.9),
        "knock": impact(53, 0.25, 110, 0.5, 0.7),
        "skid": skid(),
    }
    for name, samples in clips.items():
        write_wav(out / f"{name}.wav", samples)
        print(f"{name}.wav {len(samples) / RATE:.2f} s")


if __name__ == "__main__":
    main()
