#!/usr/bin/env python3
"""Writes a MusicXML score of STAVES one-staff parts by BARS bars of 4/4 to standard output, for timing.

Each bar holds six notes (crotchet, two quavers, crotchet, two quavers) on pitches drawn from C4 to B5 by a generator
seeded with 1, so that every run writes the same score.

usage: make_large_score.py STAVES BARS
"""
import random
import sys


def notes_of_bar(draw):
    for duration, kind in ((2, "quarter"), (1, "eighth"), (1, "eighth")) * 2:
        yield (
            f"<note><pitch><step>{draw('CDEFGAB')}</step><octave>{draw('45')}</octave></pitch>"
            f"<duration>{duration}</duration><voice>1</voice><type>{kind}</type></note>"
        )


def write_score(staves, bars, out):
    draw = random.Random(1).choice
    first_bar_attributes = (
        "<attributes><divisions>2</divisions><key><fifths>0</fifths></key>"
        "<time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>"
    )
    out.write('<?xml version="1.0" encoding="UTF-8"?>\n<score-partwise version="3.1"><part-list>\n')
    out.writelines(f'<score-part id="P{n}"><part-name>Stem {n}</part-name></score-part>\n' for n in range(1, staves + 1))
    out.write("</part-list>\n")
    for n in range(1, staves + 1):
        out.write(f'<part id="P{n}">\n')
        for bar in range(1, bars + 1):
            head = first_bar_attributes if bar == 1 else ""
            out.write(f'<measure number="{bar}">{head}{"".join(notes_of_bar(draw))}</measure>\n')
        out.write("</part>\n")
    out.write("</score-partwise>\n")


if __name__ == "__main__":
    if len(sys.argv) != 3 or not all(argument.isdigit() for argument in sys.argv[1:]):
        sys.exit(__doc__.strip().splitlines()[-1])
    write_score(int(sys.argv[1]), int(sys.argv[2]), sys.stdout)
