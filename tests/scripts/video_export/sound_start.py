"""Prints how many milliseconds after the film's first picture its music is heard, to a hundredth.

Usage: sound_start.py MUSIC.raw FILM.raw SAMPLE_RATE SOUND_START PICTURE_START
Both raw files are 16-bit mono at the rate: the score's sound as the program renders it, and the film's sound as a
player decodes it. The start times, in seconds, are those of the film's first sound and its first picture. The lag of
the film's sound behind the music is found by correlating their first three seconds."""
import sys

import numpy as np


def main():
    music_path, film_path, rate, sound_start, picture_start = sys.argv[1:]
    rate = int(rate)
    music = np.fromfile(music_path, dtype="<i2").astype(np.float64)
    film = np.fromfile(film_path, dtype="<i2").astype(np.float64)
    span, reach = 3 * rate, rate // 10
    music = music[:span]
    film = film[: span + reach]
    lags = range(-reach, reach)
    scores = [np.dot(music[max(0, -lag) : span - reach], film[max(0, lag) : max(0, lag) + span - reach - max(0, -lag)])
              for lag in lags]
    lag = lags[int(np.argmax(scores))]
    print(f"{(float(sound_start) + lag / rate - float(picture_start)) * 1000:.2f}")


if __name__ == "__main__":
    main()
