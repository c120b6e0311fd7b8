#!/usr/bin/env python3
"""Our own sound synthesiser (Python standard library only): writes the game's five clips as
16-bit PCM mono WAV at 44.1 kHz.

  Sounds/dufus_cartoon_mallet_melody.wav    cheerful mallet tune, 24 s, loops without a seam
  Sounds/click4.wav                         soft click
  Sounds/Correct.wav                        rising chime
  Sounds/Wrong.wav                          low falling buzz
  Sounds/stadium_soccer_crowd_short_cheer.wav   a short crowd cheer, noise shaped into voices

Everything is deterministic (fixed seeds), so a rebuild writes the same bytes.
usage: make_sounds.py <asset-dir>
"""
import array
import math
import os
import random
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from common import fail, write_atomic  # noqa: E402

RATE = 44100
TAU = 2 * math.pi


def midi_hz(n):
    return 440.0 * 2 ** ((n - 69) / 12)


def wav_bytes(samples):
    pcm = array.array("h", (int(round(max(-1.0, min(1.0, s)) * 32767)) for s in samples))
    if sys.byteorder != "little":
        pcm.byteswap()
    data = pcm.tobytes()
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    fmt = b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16)
    return header + fmt + b"data" + struct.pack("<I", len(data)) + data


def normalise(samples, peak):
    top = max(abs(s) for s in samples) or 1.0
    k = peak / top
    return [s * k for s in samples]


def fade(samples, fade_in, fade_out):
    n_in, n_out = int(fade_in * RATE), int(fade_out * RATE)
    out = list(samples)
    for i in range(min(n_in, len(out))):
        out[i] *= i / n_in
    for i in range(min(n_out, len(out))):
        out[-1 - i] *= i / n_out
    return out


class Biquad:
    """RBJ band-pass (constant peak gain) or low-pass filter, one sample at a time."""

    def __init__(self, kind, freq, q):
        w = TAU * freq / RATE
        alpha = math.sin(w) / (2 * q)
        cw = math.cos(w)
        if kind == "band":
            b = (alpha, 0.0, -alpha)
        else:
            b = ((1 - cw) / 2, 1 - cw, (1 - cw) / 2)
        a0 = 1 + alpha
        self.b = [x / a0 for x in b]
        self.a = [-2 * cw / a0, (1 - alpha) / a0]
        self.x1 = self.x2 = self.y1 = self.y2 = 0.0

    def __call__(self, x):
        y = (self.b[0] * x + self.b[1] * self.x1 + self.b[2] * self.x2
             - self.a[0] * self.y1 - self.a[1] * self.y2)
        self.x2, self.x1, self.y2, self.y1 = self.x1, x, self.y1, y
        return y


# ---- the mallet tune -------------------------------------------------------------------------

def mallet(freq, seconds, velocity, brightness=1.0):
    """A marimba-like strike: a warm fundamental and the bar's high partials, which die fast."""
    n = int(seconds * RATE)
    partials = ((1.0, 1.0, 2.2), (3.93, 0.32 * brightness, 9.0), (9.2, 0.10 * brightness, 20.0))
    out = [0.0] * n
    attack = int(0.004 * RATE)
    for ratio, amp, decay in partials:
        f = freq * ratio
        if f > RATE / 2.5:
            continue
        step = TAU * f / RATE
        d = math.exp(-decay / RATE)
        env = amp * velocity
        for i in range(n):
            out[i] += env * math.sin(step * i)
            env *= d
    for i in range(min(attack, n)):
        out[i] *= i / attack
    return out


def melody_track():
    bpm = 120
    beat = 60 / bpm
    bars = 12  # 12 bars of 4/4 at 120 bpm: 24 s
    total = int(round(bars * 4 * beat * RATE))
    mix = [0.0] * total
    cache = {}

    def strike(start_beat, note, length, velocity, brightness=1.0):
        key = (note, round(length, 3), round(velocity, 3), brightness)
        if key not in cache:
            cache[key] = mallet(midi_hz(note), length, velocity, brightness)
        tone = cache[key]
        start = int(round(start_beat * beat * RATE))
        # Tails that run past the end wrap to the start, so the loop point has no seam.
        for i, s in enumerate(tone):
            mix[(start + i) % total] += s

    # C major, a bouncy I-vi-IV-V with a turn in the middle. Chords: root, third, fifth (MIDI).
    progression = [(60, 64, 67), (57, 60, 64), (53, 57, 60), (55, 59, 62)] * 2 + \
                  [(53, 57, 60), (55, 59, 62), (57, 60, 64), (55, 59, 62)]
    tune = [
        [(0, 76, 1), (1, 79, 0.5), (1.5, 81, 0.5), (2, 79, 1), (3, 76, 0.5), (3.5, 74, 0.5)],
        [(0, 72, 1), (1, 76, 1), (2, 74, 0.5), (2.5, 72, 0.5), (3, 69, 1)],
        [(0, 72, 0.5), (0.5, 74, 0.5), (1, 76, 1), (2, 81, 1), (3, 79, 1)],
        [(0, 79, 0.5), (0.5, 77, 0.5), (1, 76, 0.5), (1.5, 74, 0.5), (2, 74, 2)],
        [(0, 76, 1), (1, 79, 0.5), (1.5, 81, 0.5), (2, 84, 1), (3, 81, 0.5), (3.5, 79, 0.5)],
        [(0, 81, 1), (1, 76, 1), (2, 79, 0.5), (2.5, 76, 0.5), (3, 72, 1)],
        [(0, 69, 0.5), (0.5, 72, 0.5), (1, 77, 1), (2, 76, 0.5), (2.5, 74, 0.5), (3, 72, 1)],
        [(0, 74, 0.5), (0.5, 76, 0.5), (1, 79, 1), (2, 74, 2)],
        [(0, 77, 1), (1, 81, 1), (2, 84, 0.5), (2.5, 81, 0.5), (3, 77, 1)],
        [(0, 79, 1), (1, 83, 1), (2, 86, 1), (3, 83, 1)],
        [(0, 84, 0.5), (0.5, 83, 0.5), (1, 81, 1), (2, 79, 0.5), (2.5, 76, 0.5), (3, 74, 1)],
        [(0, 76, 0.5), (0.5, 74, 0.5), (1, 72, 0.5), (1.5, 74, 0.5), (2, 79, 2)],
    ]
    for bar in range(bars):
        base = bar * 4
        root, third, fifth = progression[bar]
        # Bass on beats 1 and 3, a soft after-beat chord on 2 and 4.
        strike(base, root - 12, 1.2, 0.55, 0.6)
        strike(base + 2, fifth - 12, 1.2, 0.45, 0.6)
        for b in (1, 3):
            for n in (third, fifth, root + 12):
                strike(base + b, n, 0.5, 0.14, 0.5)
        for off, note, length in tune[bar]:
            strike(base + off, note, max(0.6, length * beat * 2.2), 0.42)
            # A quieter octave echo an eighth later gives the tune its bounce.
            if length >= 1:
                strike(base + off + 0.5, note + 12, 0.35, 0.08, 0.7)
    return normalise(mix, 0.7)


# ---- effects ---------------------------------------------------------------------------------

def click():
    rnd = random.Random(4)
    n = int(0.045 * RATE)
    lp = Biquad("low", 3200, 0.7)
    out = []
    for i in range(n):
        t = i / RATE
        env = math.exp(-t * 140)
        tick = math.sin(TAU * 1250 * t) * math.exp(-t * 90)
        out.append(lp(rnd.uniform(-1, 1)) * env * 0.6 + tick * 0.7)
    return fade(normalise(out, 0.55), 0.001, 0.006)


def correct():
    seconds = 1.1
    n = int(seconds * RATE)
    out = [0.0] * n
    for start, note in ((0.0, 76), (0.09, 79), (0.18, 84)):
        tone = mallet(midi_hz(note), seconds - start, 0.6, 1.3)
        s0 = int(start * RATE)
        for i, v in enumerate(tone[: n - s0]):
            # A faint bell shimmer on top of the strike.
            out[s0 + i] += v + 0.12 * math.sin(TAU * midi_hz(note) * 2.0 * i / RATE) * math.exp(
                -i / RATE * 5)
    return fade(normalise(out, 0.8), 0.002, 0.05)


def wrong():
    seconds = 0.55
    n = int(seconds * RATE)
    lp = Biquad("low", 1400, 0.8)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = 196 if t < 0.22 else 147  # G3 then D3: a falling "uh-oh"
        phase += TAU * f / RATE
        # A soft-edged pulse with a slow wobble: buzzy, not harsh.
        v = math.tanh(1.8 * math.sin(phase) + 0.4 * math.sin(2 * phase))
        wob = 1.0 + 0.15 * math.sin(TAU * 12 * t)
        env = min(1.0, t / 0.01) * (1.0 if (t < 0.2 or t > 0.24) else 0.25)
        env *= math.exp(-max(0.0, t - 0.24) * 4)
        out.append(lp(v) * env * wob)
    return fade(normalise(out, 0.5), 0.003, 0.04)


def cheer():
    """A crowd: many voices of band-passed noise on vowel formants, each swelling on its own,
    over a broad roar, with a few whistles; the whole rises fast and dies away."""
    rnd = random.Random(2024)
    seconds = 2.6
    n = int(seconds * RATE)
    out = [0.0] * n
    vowels = ((730, 1090), (530, 1840), (660, 1700), (570, 840), (440, 1020))
    for v in range(14):
        f1, f2 = vowels[v % len(vowels)]
        shift = rnd.uniform(0.85, 1.25)
        b1, b2 = Biquad("band", f1 * shift, 5.0), Biquad("band", f2 * shift, 7.0)
        start = rnd.uniform(0.0, 0.35)
        rate = rnd.uniform(3.0, 7.0)
        gain = rnd.uniform(0.5, 1.0)
        s0 = int(start * RATE)
        for i in range(s0, n):
            t = (i - s0) / RATE
            x = rnd.uniform(-1, 1)
            env = gain * min(1.0, t / 0.18) * (0.75 + 0.25 * math.sin(TAU * rate * t + v))
            out[i] += (b1(x) + 0.6 * b2(x)) * env
    roar = Biquad("band", 900, 0.6)
    for i in range(n):
        out[i] += roar(rnd.uniform(-1, 1)) * 0.35
    for start, f0 in ((0.25, 1800), (0.9, 2200)):
        s0 = int(start * RATE)
        phase = 0.0
        for i in range(int(0.45 * RATE)):
            t = i / RATE
            f = f0 * (1 + 0.25 * math.sin(math.pi * t / 0.45))
            phase += TAU * f / RATE
            if s0 + i < n:
                out[s0 + i] += 0.05 * math.sin(phase) * math.sin(math.pi * t / 0.45)
    for i in range(n):
        t = i / RATE
        env = min(1.0, t / 0.25) * (1.0 if t < 1.5 else math.exp(-(t - 1.5) * 2.8))
        out[i] *= env
    return fade(normalise(out, 0.75), 0.005, 0.08)


CLIPS = {
    "dufus_cartoon_mallet_melody": melody_track,
    "click4": click,
    "Correct": correct,
    "Wrong": wrong,
    "stadium_soccer_crowd_short_cheer": cheer,
}


def main():
    if len(sys.argv) != 2:
        fail("usage: make_sounds.py <asset-dir>")
    for name, make in CLIPS.items():
        write_atomic(os.path.join(sys.argv[1], "Sounds", f"{name}.wav"), wav_bytes(make()))
    print(f"assets: {len(CLIPS)} sounds synthesised")


if __name__ == "__main__":
    main()
