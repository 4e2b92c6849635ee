"""Writes the metronome's three woodblock clicks. Usage: make_clicks.py FOLDER"""

import math
import struct
import sys
import wave
from pathlib import Path

RATE = 44100
FRAMES = RATE * 80 // 1000

# File name: pitch in Hz, peak level.
CLICKS = {"accent.wav": (1760, 0.95), "beat.wav": (1175, 0.75), "subbeat.wav": (880, 0.45)}

# The modes of a struck block: frequency ratio, strength, seconds in which it falls to 1/e.
MODES = [(1.0, 1.0, 0.011), (2.57, 0.45, 0.005), (4.21, 0.25, 0.003), (0.53, 0.2, 0.004)]


def strike(pitch, time):
    return sum(
        strength * math.exp(-time / decay) * math.sin(2 * math.pi * pitch * ratio * time)
        for ratio, strength, decay in MODES
    )


def write_click(path, pitch, level):
    samples = [strike(pitch, frame / RATE) * (1 - frame / FRAMES) for frame in range(FRAMES)]
    scale = 32767 * level / max(map(abs, samples))
    with wave.open(str(path), "wb") as file:
        file.setparams((1, 2, RATE, FRAMES, "NONE", ""))
        file.writeframes(struct.pack(f"<{FRAMES}h", *(round(sample * scale) for sample in samples)))


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for name, (pitch, level) in CLICKS.items():
        write_click(folder / name, pitch, level)


if __name__ == "__main__":
    main()
