#!/usr/bin/env python3
"""Synthesises the game's two music loops into assets/sounds/ as 16-bit mono PCM WAV (22050 Hz):

  music_menu   a calm four-bar loop for the menu (120 beats a minute)
  music_race   a driving four-bar loop for races (140 beats a minute)

Every note is rendered into a ring the length of the loop, so a tail that runs past the end
sounds again at the start and the loop joins without a seam. Deterministic: fixed seeds, no
input files.

Usage: make_music.py [REPO_ROOT]
"""
import math
import random
import struct
import sys
from pathlib import Path

RATE = 22050


def midi(note):
    return 440.0 * 2 ** ((note - 69) / 12)


class Loop:
    """A ring of samples `beats` long at `bpm`; voices are added at beat positions."""

    def __init__(self, bpm, beats):
        self.beat = 60.0 / bpm
        self.samples = [0.0] * int(round(RATE * self.beat * beats))

    def add(self, at_beat, voice):
        n = len(self.samples)
        start = int(round(at_beat * self.beat * RATE))
        for i, v in enumerate(voice):
            self.samples[(start + i) % n] += v


def envelope(i, n, attack, release):
    t = i / RATE
    a = min(1.0, t / attack) if attack > 0 else 1.0
    r = min(1.0, (n - i) / (release * RATE)) if release > 0 else 1.0
    return a * r


def pluck(freq, seconds, volume, brightness=3):
    """A plucked string: a few harmonics that fade faster the higher they are."""
    n = int(seconds * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        v = 0.0
        for k in range(1, brightness + 1):
            v += math.sin(2 * math.pi * freq * k * t) * math.exp(-t * (3 + 4 * k)) / k
        out.append(v * volume * min(1.0, t / 0.004))
    return out


def pad(freqs, seconds, volume):
    """A soft chord: each note two slightly detuned triangle-like partials, slow in and out."""
    n = int(seconds * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        v = 0.0
        for f in freqs:
            for detune in (0.997, 1.003):
                p = 2 * math.pi * f * detune * t
                v += math.sin(p) + math.sin(3 * p) / 9
        out.append(v * volume * envelope(i, n, 0.35, 0.5) / len(freqs))
    return out


def bass(freq, seconds, volume, grit=0.0):
    n = int(seconds * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        p = 2 * math.pi * freq * t
        v = math.sin(p) + grit * math.sin(2 * p) + grit * 0.5 * math.sin(3 * p)
        out.append(v * volume * envelope(i, n, 0.005, 0.04) * math.exp(-t * 2))
    return out


def lead(freq, seconds, volume):
    """A square-ish lead with a little vibrato (odd harmonics up to the seventh)."""
    n = int(seconds * RATE)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        phase += 2 * math.pi * freq * (1 + 0.004 * math.sin(2 * math.pi * 5.5 * t)) / RATE
        v = sum(math.sin(k * phase) / k for k in (1, 3, 5, 7))
        out.append(v * volume * envelope(i, n, 0.01, 0.06))
    return out


def kick(volume):
    n = int(0.25 * RATE)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        phase += 2 * math.pi * (45 + 110 * math.exp(-t * 30)) / RATE
        out.append(math.sin(phase) * math.exp(-t * 14) * volume)
    return out


def noise_hit(seed, seconds, decay, volume, smooth):
    """Filtered noise with a fast decay: hats (little smoothing) and snares (more)."""
    rng = random.Random(seed)
    n = int(seconds * RATE)
    low = 0.0
    out = []
    for i in range(n):
        white = rng.uniform(-1, 1)
        low += smooth * (white - low)
        out.append((white - low) * math.exp(-i / RATE * decay) * volume)
    return out


def snare(seed, volume):
    body = [math.sin(2 * math.pi * 190 * i / RATE) * math.exp(-i / RATE * 25) * 0.5
            for i in range(int(0.2 * RATE))]
    rattle = noise_hit(seed, 0.2, 18, 1.0, 0.3)
    return [(b + r) * volume for b, r in zip(body, rattle)]


def menu_music():
    loop = Loop(bpm=120, beats=16)
    # A minor, F, C, G: one bar each.
    chords = [(57, [57, 60, 64]), (53, [53, 57, 60]), (48, [55, 60, 64]), (55, [55, 59, 62])]
    arpeggio = [0, 1, 2, 1, 0, 2, 1, 2]
    for bar, (root, notes) in enumerate(chords):
        at = bar * 4
        loop.add(at, pad([midi(n) for n in notes], 4 * loop.beat + 0.3, 0.22))
        loop.add(at, bass(midi(root - 12), 1.8 * loop.beat, 0.35))
        loop.add(at + 2, bass(midi(root - 12), 1.8 * loop.beat, 0.3))
        for step, k in enumerate(arpeggio):
            loop.add(at + step * 0.5, pluck(midi(notes[k] + 12), 0.6, 0.16))
        for beat in range(4):
            loop.add(at + beat + 0.5, noise_hit(100 + bar * 4 + beat, 0.05, 60, 0.05, 0.9))
        loop.add(at, kick(0.25))
        loop.add(at + 2, kick(0.2))
    return loop.samples


def race_music():
    loop = Loop(bpm=140, beats=16)
    # E minor, C, D, B minor: one bar each, eighth-note bass and a riff over the top.
    chords = [(40, [64, 67, 71]), (36, [64, 67, 72]), (38, [62, 66, 69]), (35, [62, 66, 71])]
    riff = [(0, 2), (0.75, 1), (1.5, 0), (2, 2), (2.5, 1), (3, 0), (3.5, 1)]
    for bar, (root, notes) in enumerate(chords):
        at = bar * 4
        for step in range(8):
            octave = 12 if step % 4 == 3 else 0
            loop.add(at + step * 0.5, bass(midi(root + octave), 0.45 * loop.beat, 0.3, grit=0.4))
        for offset, k in riff:
            loop.add(at + offset, lead(midi(notes[k]), 0.4 * loop.beat, 0.09))
        loop.add(at, pad([midi(n - 12) for n in notes], 4 * loop.beat, 0.1))
        for beat in range(4):
            loop.add(at + beat, kick(0.4))
            if beat % 2 == 1:
                loop.add(at + beat, snare(200 + bar * 4 + beat, 0.3))
        for step in range(16):
            accent = 0.07 if step % 2 == 0 else 0.04
            loop.add(at + step * 0.25, noise_hit(300 + bar * 16 + step, 0.04, 80, accent, 0.95))
    return loop.samples


def write_wav(path, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = 0.9 / peak
    data = b"".join(struct.pack("<h", int(s * scale * 32000)) for s in samples)
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16)
    header += b"data" + struct.pack("<I", len(data))
    path.write_bytes(header + data)


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
    out = root / "assets" / "sounds"
    out.mkdir(parents=True, exist_ok=True)
    for name, samples in (("music_menu", menu_music()), ("music_race", race_music())):
        write_wav(out / f"{name}.wav", samples)
        print(f"{name}.wav {len(samples) / RATE:.2f} s")


if __name__ == "__main__":
    main()
