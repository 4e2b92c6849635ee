"""Usage: run_samples.py SCORETOOL FIXTURES [SAMPLES]

Opens, exports and reopens every file, compares its notes with an independent reading, and then imports cut and
damaged copies of it. Without SAMPLES only the project's own fixtures are run.
"""
import random
import subprocess
import sys
import tempfile
import zipfile
from collections import Counter
from concurrent.futures import ThreadPoolExecutor
from itertools import accumulate
from pathlib import Path
from xml.etree import ElementTree

from musicxml_reading import Reading

SCORETOOL, FIXTURES = sys.argv[1], Path(sys.argv[2])
SAMPLES = Path(sys.argv[3]) if len(sys.argv) > 3 else None
TICKS_PER_QUARTER = 64
MIDI_TICKS_PER_QUARTER = 2048
MIDI_REFUSALS = ("MIDI-bestand kan niet worden geladen", "Import Mislukt")
SUFFIXES = (".xml", ".musicxml", ".mxl", ".mid")
DAMAGED_COPIES = 3


class Failure(Exception):
    pass


def run(*command):
    done = subprocess.run(command, capture_output=True, text=True, errors="replace", timeout=120)
    if done.returncode != 0:
        raise Failure(f"{command[1]}: {done.stderr.strip() or done.returncode}")
    return done.stdout


def struck_keys(midi_file):
    """The tick, channel and key of every note-on."""
    rows = [line.split(", ") for line in run("midicsv", midi_file).splitlines()]
    return [(int(row[1]), int(row[3]), int(row[4])) for row in rows if row[2:3] == ["Note_on_c"] and row[5] != "0"]


def export_everything(sample, folder):
    """Answers the rows of the notes and the notes of the performance."""
    listing = run(SCORETOOL, "notes", sample)
    run(SCORETOOL, "convert", sample, folder / "saved.vnl")
    if run(SCORETOOL, "notes", folder / "saved.vnl") != listing:
        raise Failure("reopens with other notes")
    run(SCORETOOL, "convert", sample, folder / "printed.pdf")
    run("qpdf", "--check", folder / "printed.pdf")
    if not listing:
        return [], []
    run(SCORETOOL, "convert", sample, folder / "played.mid")
    return [line.split("\t") for line in listing.splitlines()], struck_keys(folder / "played.mid")


def check_performance(reading, played):
    """Every note that is not tied to is struck on time, and nothing is struck that is not written."""
    starts = [0, *accumulate(reading.lengths[measure] for measure in range(max(reading.lengths, default=0) + 1))]

    def strokes(notes):
        return {(round((starts[note.measure] + note.onset) * MIDI_TICKS_PER_QUARTER), note.pitch) for note in notes}

    played = {(tick, key) for tick, _, key in played}
    wrong = (strokes(note for note in reading.notes if not note.tied) - played) | (played - strokes(reading.notes))
    if wrong:
        raise Failure(f"the performance differs at tick and key {min(wrong)}")


def check_written_performance(sample, played):
    """A fixture may come with the note-ons that it must give, written out by hand."""
    table = sample.with_suffix(".played")
    if not table.exists():
        return
    lines = (line.split() for line in table.read_text().splitlines() if line and not line.startswith("#"))
    expected = sorted(tuple(map(int, line)) for line in lines)
    if sorted(played) != expected:
        wrong = set(played) ^ set(expected)
        raise Failure(f"the performance differs from {table.name} at tick, channel and key {min(wrong, default=None)}")


def check_musicxml(sample, folder):
    rows, played = export_everything(sample, folder)
    check_written_performance(sample, played)
    try:
        reading = Reading(sample)
    except ElementTree.ParseError:
        return "malformed XML is read forgivingly"
    ours = Counter((int(row[0]), int(row[1]), round(float(row[3]), 1), int(row[5])) for row in rows)
    theirs = Counter((note.measure, note.staff, round(float(note.onset * TICKS_PER_QUARTER), 1), note.pitch)
                     for note in reading.notes)
    rules = set()
    for measure, staff, onset, pitch in sorted((ours - theirs) + (theirs - ours)):
        if not reading.rules[measure, staff]:
            raise Failure(f"measure {measure + 1}, staff {staff + 1}: pitch {pitch} at tick {onset} differs")
        rules |= reading.rules[measure, staff]
    if reading.plays_as_written and not any(reading.rules.values()):
        check_performance(reading, played)
    return "; ".join(sorted(rules))


def check_midi(sample, folder):
    try:
        export_everything(sample, folder)
    except Failure as failure:
        if any(refusal in str(failure) for refusal in MIDI_REFUSALS):
            return "refused"
        raise
    return ""


def damage(data, random_source):
    """A copy that is cut short, or one with some bytes changed."""
    if random_source.random() < 0.4:
        return data[:random_source.randrange(len(data))]
    damaged = bytearray(data)
    for _ in range(random_source.randint(1, 8)):
        damaged[random_source.randrange(len(damaged))] = random_source.randrange(256)
    return bytes(damaged)


def damage_archive(data, random_source):
    """An archive whose score is damaged inside it, so that the damage reaches the reader after unpacking."""
    with tempfile.SpooledTemporaryFile() as original, tempfile.SpooledTemporaryFile() as copy:
        original.write(data)
        with zipfile.ZipFile(original) as source, zipfile.ZipFile(copy, "w", zipfile.ZIP_DEFLATED) as target:
            for entry in source.infolist():
                content = source.read(entry)
                target.writestr(entry, damage(content, random_source) if entry.filename.endswith("xml") else content)
        copy.seek(0)
        return copy.read()


def import_alone(name, data, sandbox):
    """Imports a file that lies alone in a folder of its own, and tells what went wrong."""
    inner = sandbox / "inner"
    inner.mkdir(parents=True)
    copy = inner / name
    copy.write_bytes(data)
    try:
        done = subprocess.run((SCORETOOL, "convert", copy, inner / "out.mid"), capture_output=True, text=True,
                              errors="replace", timeout=60)
    except subprocess.TimeoutExpired:
        return "hangs"
    strays = [path.name for path in sandbox.iterdir() if path != inner]
    strays += [path.name for path in inner.iterdir() if path.name not in (name, "out.mid")]
    if strays:
        return f"writes {', '.join(sorted(strays))} beside itself"
    if done.returncode == 0 or (done.returncode == 1 and done.stderr.startswith((name + ":", "out.mid:"))):
        return None
    return f"ends with {done.returncode}: {done.stderr.strip()[-200:]}"


def check_damaged(sample, folder):
    random_source = random.Random(sample.name)
    data = sample.read_bytes()
    for copy in range(DAMAGED_COPIES if data else 0):
        archive = sample.suffix == ".mxl" and copy % 2 == 1
        damaged = damage_archive(data, random_source) if archive else damage(data, random_source)
        if fault := import_alone(sample.name, damaged, folder / f"damaged-{copy}"):
            raise Failure(f"damaged copy {copy} {fault}")


def check(sample):
    with tempfile.TemporaryDirectory() as folder:
        try:
            remark = (check_midi if sample.suffix == ".mid" else check_musicxml)(sample, Path(folder))
            check_damaged(sample, Path(folder))
            return True, remark
        except (Failure, subprocess.TimeoutExpired) as failure:
            return False, f"FAILED: {failure}"


def utf16_copies(fixtures, folder):
    """Each fixture also as UTF-16 of both byte orders, with its byte order mark."""
    copies = []
    for fixture in fixtures:
        if fixture.suffix == ".mxl" or fixture.suffix == ".mid":
            continue
        text = fixture.read_text(encoding="utf-8").replace('encoding="UTF-8"', 'encoding="UTF-16"')
        for order in ("le", "be"):
            copy = folder / f"{fixture.stem}-utf16{order}{fixture.suffix}"
            copy.write_bytes(("\ufeff" + text).encode(f"utf-16-{order}"))
            if fixture.with_suffix(".played").exists():
                copy.with_suffix(".played").write_bytes(fixture.with_suffix(".played").read_bytes())
            copies.append(copy)
    return copies


def main():
    fixtures = sorted(path for path in FIXTURES.iterdir() if path.suffix in SUFFIXES)
    samples = sorted(path for path in SAMPLES.rglob("*") if path.suffix in SUFFIXES) if SAMPLES else []
    with tempfile.TemporaryDirectory() as folder:
        files = fixtures + utf16_copies(fixtures, Path(folder)) + samples
        outcomes = [check(sample) for sample in files[:1]]  # Alone, because the first run may set Wine up.
        with ThreadPoolExecutor(4) as pool:
            outcomes += pool.map(check, files[1:])
    for sample, (_, remark) in zip(files, outcomes):
        if remark:
            print(f"{sample.name}: {remark}")
    failed = sum(not passed for passed, _ in outcomes)
    print(f"{len(files)} files: {sum(not remark for _, remark in outcomes)} without remark, {failed} failed")
    return 1 if failed else 0


sys.exit(main())
