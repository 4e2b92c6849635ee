"""Prints the lag of each sound onset behind the highlight of its note, in seconds, one line each.

Usage: onsets.py FRAMES.rgb WIDTH HEIGHT RATE SOUND.raw SAMPLE_RATE MUSIC_SECONDS
FRAMES.rgb holds the film's pictures as raw RGB, SOUND.raw its sound as 16-bit mono. A highlight starts where a frame
first has notes in the highlight colour; a sound onset where the level rises after a pause."""
import sys

import numpy as np


def highlight_starts(path, width, height, rate, music_seconds):
    frames = np.fromfile(path, dtype=np.uint8).reshape(-1, height, width, 3).astype(np.int16)
    blue = ((frames[..., 2] - frames[..., 0]) > 80).sum(axis=(1, 2))
    lit = blue > 0
    starts = [i / rate for i in range(1, len(lit)) if lit[i] and not lit[i - 1] and i / rate < music_seconds]
    return ([0.0] if lit[0] else []) + starts


def sound_onsets(path, sample_rate):
    samples = np.fromfile(path, dtype="<i2").astype(np.float64) / 32768
    window = sample_rate // 200  # 5 ms
    levels = np.sqrt((samples[: len(samples) // window * window].reshape(-1, window) ** 2).mean(axis=1))
    onsets, quiet = [], 1000
    for i, level in enumerate(levels):
        if level > 0.003 and quiet >= 40:  # 200 ms of quiet before
            onsets.append(i * window / sample_rate)
        quiet = quiet + 1 if level < 0.0005 else 0
    return onsets


def main():
    frames, width, height, rate, sound, sample_rate, music = sys.argv[1:]
    lights = highlight_starts(frames, int(width), int(height), float(rate), float(music))
    onsets = sound_onsets(sound, int(sample_rate))
    if len(lights) != len(onsets):
        sys.exit(f"{len(lights)} highlights {lights} but {len(onsets)} onsets {onsets}")
    for light, onset in zip(lights, onsets):
        print(f"{light:.3f} {onset - light:.3f}")


if __name__ == "__main__":
    main()
