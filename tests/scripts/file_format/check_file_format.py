"""Usage: check_file_format.py SCORETOOL [SAMPLES]

Reads score files with a reader written from docs/file-format.md alone and compares what it finds with what scoretool
lists; writes files of the older format from its tables and checks what they open as."""
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

from read_score import INT, REAL, TEXT, Score

SCORETOOL = sys.argv[1]
SAMPLES = Path(sys.argv[2]) if len(sys.argv) > 2 else None
failures = []


def run(*command):
    done = subprocess.run([SCORETOOL, *map(str, command)], capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise AssertionError(f"scoretool {command[0]} {command[1]}: {done.stderr.strip() or done.returncode}")
    return done.stdout


def expect(condition, what):
    if not condition:
        failures.append(what)


def check_reading(path):
    """Our reading of a file must list the same notes as the program's."""
    ours = Score(path.read_bytes()).note_lines()
    theirs = run("notes", path).splitlines()
    differing = next((pair for pair in zip(ours, theirs) if pair[0] != pair[1]), None)
    expect(ours == theirs, f"{path.name}: {len(ours)} notes read, {len(theirs)} listed; first difference {differing}")


# Writing the older format.

def element(id, type, payload):
    return struct.pack("<HHQ", id, type, len(payload)) + payload


def group(id, *children):
    return element(id, 0, b"".join(children))


def integer(id, value):
    return element(id, 2, struct.pack("<i", value))


def boolean(id, value):
    return element(id, 1, bytes([value]))


def double(id, value):
    return element(id, 3, struct.pack("<d", value))


def text(id, value):
    return element(id, 6, value.encode() + b"\0")


def container(format_version, *sections):
    root = group(0, *sections)
    return b"vsgf" + struct.pack("<HIH", 1, 5, format_version) + root + b"vsgf"


def old_event(code, space, *notes, dots=None):
    return group(0x2700, integer(0x0400, code), *([integer(0x0500, dots)] if dots else []), double(0x2800, space),
                 *(group(0x2900, integer(0x0D00, step), integer(0x0F00, accidental), boolean(0x2A00, tied))
                   for step, accidental, tied in notes))


def slur_end(id, measure, staff, voice, event):
    return group(id, integer(0x0F01, measure), integer(0x0F02, staff), integer(0x0F03, voice), integer(0x0F04, event))


def older_file(version):
    """Two staves in 3/4 and two flats on A3 paper, turned; the second measure ends in a repeat."""
    header = group(0x1000, text(0x1010, "Oud"), double(0x1100, 420), double(0x1200, 297), integer(0x1900, 2))
    parts = group(0x1C00,
                  group(0x1D00, text(0x0001, "Stem"), group(0x1E00, text(0x0001, "Laag"), integer(0x0E00, 2))),
                  group(0x1D00, text(0x0001, "Hoog"), group(0x1E00, text(0x0001, "Hoog"))))
    key = group(0x0900, boolean(0x0A00, False), integer(0x0B00, 2))
    three_four = group(0x0600, integer(0x0700, 3), integer(0x0800, 4))
    first = group(0x2000, three_four, double(0x2100, 8),
                  group(0x2200, key,
                        group(0x2300, double(0x2601, 2),
                              old_event(2, 1, (33, 3, False)),  # A flat
                              old_event(2, 1, (33, 0, False), (80, 2, False)),  # A, still flat; the highest step sharp
                              old_event(2, 1)),  # a rest
                        group(0x2A80, text(0x2A90, "dolce"), double(0x2AC0, 0.3), double(0x2AD0, 1.5)),
                        group(0x4000, integer(0x4001, 6), double(0x4002, 0.5)),
                        group(0x4000, integer(0x4001, 0))),
                  group(0x2200, group(0x2500, double(0x2601, 1), old_event(1, 1, (-3, 2, True), dots=1))))
    second = group(0x2000, three_four, integer(0x2101, 3),
                   group(0x2200, key, group(0x2300, double(0x2601, 1), old_event(3, 1, (34, 0, False)))),
                   group(0x2200, group(0x2500, double(0x2601, 1), old_event(2, 1, (0, 0, False)))))
    slurs = group(0x2B00, group(0x2C00, slur_end(0x2D00, 0, 0, 0, 0), slur_end(0x2D01, 0, 0, 0, 2)),
                  group(0x2C00, slur_end(0x2D00, 0, 0, 0, 0), slur_end(0x2D01, 5, 0, 0, 0)))
    return container(version, header, parts, group(0x1F00, first, second), slurs, group(0x7777, integer(1, 1)))


# measure, staff, voice, onset, ticks, key
OLDER_NOTES = [
    "0\t0\t0\t0\t64\t56",   # step 33 is A3, flat
    "0\t0\t0\t64\t64\t56",  # the flat carries
    "0\t0\t0\t64\t64\t127",  # step 74 (from 80) is B9: its sharp passes the last key, so the key is kept in range
    "0\t1\t2\t0\t192\t1",   # step 0 (from -3) is the lowest C; sharp
    "1\t0\t0\t0\t32\t58",   # B flat from the key
    "1\t1\t2\t0\t64\t1",    # tied from the note before, so it sounds as that one
]


def check_older_format(folder):
    for version in (1, 2):
        path = folder / f"oud{version}.vnl"
        path.write_bytes(older_file(version))
        listed = run("notes", path).splitlines()
        expect(listed == OLDER_NOTES, f"version {version} lists {listed}")

        saved = folder / f"nieuw{version}.vnl"
        run("convert", path, saved)
        score = Score(saved.read_bytes())
        check_reading(saved)
        expect(score.version == 3, f"version {version} is saved as {score.version}")
        expect(score.title() == "Oud", f"version {version}: title {score.title()!r}")
        expect((score.header.value(0x1103, type=REAL), score.header.value(0x1104, type=REAL)) == (420, 297),
               f"version {version}: the page")
        expect(score.header.value(0x1301, type=INT) == 1, f"version {version}: clefs are not repeated on every page")
        expect([staff.value(0x2102, type=TEXT) for staff in score.staves] == ["Laag", "Hoog"],
               f"version {version}: staff names")
        expect([score.clef(0, 0), score.clef(0, 1), score.key(0, 0), score.key(1, 0), score.key(0, 1)] == [1, 0, 9, 9, 0],
               f"version {version}: clefs and keys")
        expect([measure.value(0x2203, type=INT) for measure in score.measures] == [0, 4],
               f"version {version}: bar lines")

        first_voice = [number for number, event in enumerate(score.events)
                       if event and (event.measure, event.staff, event.voice) == (0, 0, 0)]
        xs = [event.value(0x2405, type=REAL) for event in score.root.first(0x2400).all(0x2401)[:3]]
        expect(abs(xs[1] - 2 * xs[0]) < 1e-4 and abs(xs[2] - 3 * xs[0]) < 1e-4,
               f"version {version}: a quarter of the measure between the events, not {xs}")
        slurs = [(slur.value(0x2702, type=INT), slur.value(0x2703, type=INT))
                 for slur in score.root.first(0x2700).all(0x2701)]
        expect(slurs == [(first_voice[0], first_voice[2])], f"version {version}: slurs {slurs}")
        dynamics = [(dynamic.value(0x2904, type=INT), dynamic.value(0x2906, type=REAL))
                    for dynamic in score.root.first(0x2900).all(0x2901)]
        expect(sorted(dynamics) == [(4, 0.5), (5, 0.5)], f"version {version}: dynamics {dynamics}")
        texts = [(text.value(0x2804, type=TEXT), text.value(0x2808, type=REAL), text.value(0x2809, type=REAL))
                 for text in score.root.first(0x2800).all(0x2801)]
        expect(len(texts) == 1 and texts[0][0] == "dolce" and texts[0][2] == 2.0, f"version {version}: texts {texts}")

    header_only = folder / "leeg.vnl"
    header_only.write_bytes(container(2, group(0x1000, text(0x1010, "Leeg"))))
    done = subprocess.run([SCORETOOL, "notes", str(header_only)], capture_output=True, text=True, timeout=120)
    expect(done.returncode != 0 and "damaged" in done.stderr, f"a header alone opens: {done.stderr!r}")


# Writing the current format by its description.

def real(id, value):
    return element(id, 4, struct.pack("<f", value))


def notes(*steps):
    return group(0x2500, *(group(0x2501, integer(0x2503, step), integer(0x2504, accidental), integer(0x2506, velocity),
                                 *([boolean(0x2510, True)] if tied else []))
                           for step, accidental, velocity, tied in steps))


def chord(measure, voice, x, code, *steps, tremolo=0, staff=0):
    return group(0x2401, integer(0x2402, staff), integer(0x2403, measure), integer(0x2404, voice), real(0x2405, x),
                 integer(0x2406, code), *([integer(0x2414, tremolo)] if tremolo else []), notes(*steps))


def tuplet(first, last, actual, normal):
    return group(0x2C01, integer(0x2C02, first), integer(0x2C03, last), integer(0x2C08, actual),
                 integer(0x2C09, normal))


NONE, NATURAL, SHARP = 3, 1, 2
F4, G4, C5 = 38, 39, 42


def current_file():
    """Two sharps, then none. Nested tuplets, a tremolo pair, a grace note with a natural, a tuplet counted after it, a
    tie into the next measure, and a whole rest; then a percussion staff, where the key does not count."""
    key = lambda code: group(0x2301, integer(0x2302, 0), integer(0x2303, code))
    measure = lambda code: group(0x2201, integer(0x2205, 4), integer(0x2206, 4), group(0x2300, key(code), key(code)))
    sound = lambda step, accidental=NONE, tied=False: (step, accidental, 100, tied)
    events = group(0x2400,
                   chord(0, 0, 1, 3, sound(C5)),  # 0
                   chord(0, 0, 2, 3, sound(C5)),  # 1
                   chord(0, 0, 3, 3, sound(C5, NATURAL)),  # 2
                   chord(0, 0, 4, 2, sound(G4), tremolo=10),  # 3
                   chord(0, 0, 5, 2, sound(G4)),  # 4
                   chord(0, 0, 6, 3, sound(F4)),  # 5
                   group(0x24A0, integer(0x2406, 3), notes(sound(F4, NATURAL)), integer(0x24A1, 5)),  # 6
                   chord(0, 0, 7, 4, sound(F4)),  # 7
                   chord(0, 0, 8, 4, sound(F4, SHARP, True)),  # 8
                   chord(1, 0, 1, 2, sound(F4)),  # 9
                   chord(1, 0, 2, 2, sound(F4)),  # 10
                   chord(1, 1, 1, 0, (F4, NONE, 0, False)),  # 11
                   chord(0, 0, 1, 2, sound(F4), staff=1),  # 12
                   chord(0, 0, 2, 2, sound(F4, SHARP), sound(C5), staff=1))  # 13
    return container(3, group(0x2000, group(0x2001, text(0x2002, "Stem"))),
                     group(0x2100, group(0x2101, integer(0x2103, 0)),
                           group(0x2101, integer(0x2103, 0), integer(0x2106, 2), integer(0x2108, 5))),
                     group(0x2200, measure(2), measure(0)), events,
                     group(0x2C00, tuplet(0, 2, 3, 2), tuplet(1, 2, 2, 3), tuplet(7, 8, 3, 2)))


def check_current_format(folder):
    path = folder / "eigen.vnl"
    path.write_bytes(current_file())
    check_reading(path)


def main():
    with tempfile.TemporaryDirectory() as name:
        folder = Path(name)
        check_older_format(folder)
        check_current_format(folder)
        for sample in sorted(SAMPLES.glob("scores/*")) if SAMPLES and SAMPLES.is_dir() else []:
            if sample.suffix in (".xml", ".mxl", ".musicxml"):
                saved = folder / (sample.stem + ".vnl")
                run("convert", sample, saved)
                check_reading(saved)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


sys.exit(main())
