#!/usr/bin/env python3
"""Writes the interface sounds into resources/sounds/ as small WAV files (mono, 16-bit, 22050 Hz).

Both are synthesised here from seeded noise and tones, so running the script again gives the same bytes.
Usage: python3 scripts/make-sounds.py
"""
import math
import os
import random
import struct
import wave

RATE = 22050
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "sounds")


def write(name, samples):
    os.makedirs(OUT, exist_ok=True)
    peak = max(1e-9, max(abs(s) for s in samples))
    frames = b"".join(struct.pack("<h", int(s / peak * 0.8 * 32767)) for s in samples)
    with wave.open(os.path.join(OUT, name), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)


def lowpass(samples, amount):
    out, last = [], 0.0
    for s in samples:
        last += amount * (s - last)
        out.append(last)
    return out


def cut():
    """A short scissor snip: a bright click, then a quick decaying rasp."""
    rng = random.Random(7)
    n = int(RATE * 0.09)
    samples = []
    for i in range(n):
        t = i / RATE
        click = math.sin(2 * math.pi * 2400 * t) * math.exp(-t * 300)
        rasp = rng.uniform(-1, 1) * math.exp(-t * 55) * 0.6
        samples.append(click + rasp)
    return lowpass(samples, 0.55)


def empty_trash():
    """Crumpling paper: a few soft noise bursts over a low thud, about a third of a second."""
    rng = random.Random(11)
    n = int(RATE * 0.34)
    bursts = [(0.0, 0.8), (0.06, 0.55), (0.13, 0.7), (0.21, 0.4)]
    samples = []
    for i in range(n):
        t = i / RATE
        s = 0.0
        for start, level in bursts:
            if t >= start:
                s += rng.uniform(-1, 1) * level * math.exp(-(t - start) * 40)
        s += math.sin(2 * math.pi * 90 * t) * math.exp(-t * 18) * 0.5
        samples.append(s)
    return lowpass(samples, 0.3)


if __name__ == "__main__":
    write("Cut.wav", cut())
    write("empty trash.wav", empty_trash())
