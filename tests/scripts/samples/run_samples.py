"""Usage: run_samples.py SCORETOOL SAMPLES"""
import subprocess
import sys
import tempfile
from collections import Counter
from concurrent.futures import ThreadPoolExecutor
from itertools import accumulate
from pathlib import Path
from xml.etree import ElementTree

from musicxml_reading import Reading

SCORETOOL, SAMPLES = sys.argv[1], Path(sys.argv[2])
TICKS_PER_QUARTER = 64
MIDI_TICKS_PER_QUARTER = 2048
MIDI_REFUSALS = ("MIDI-bestand kan niet worden geladen", "Import Mislukt")


class Failure(Exception):
    pass


def run(*command):
    done = subprocess.run(command, capture_output=True, text=True, errors="replace", timeout=120)
    if done.returncode != 0:
        raise Failure(f"{command[1]}: {done.stderr.strip() or done.returncode}")
    return done.stdout


def struck_keys(midi_file):
    """The tick and key of every note-on."""
    rows = [line.split(", ") for line in run("midicsv", midi_file).splitlines()]
    return [(int(row[1]), int(row[4])) for row in rows if row[2:3] == ["Note_on_c"] and row[5] != "0"]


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

    wrong = (strokes(note for note in reading.notes if not note.tied) - set(played)) | (set(played) - strokes(reading.notes))
    if wrong:
        raise Failure(f"the performance differs at tick and key {min(wrong)}")


def check_musicxml(sample, folder):
    rows, played = export_everything(sample, folder)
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


def check(sample):
    with tempfile.TemporaryDirectory() as folder:
        try:
            return True, (check_midi if sample.suffix == ".mid" else check_musicxml)(sample, Path(folder))
        except (Failure, subprocess.TimeoutExpired) as failure:
            return False, f"FAILED: {failure}"


def main():
    samples = sorted(path for path in SAMPLES.rglob("*") if path.suffix in (".xml", ".musicxml", ".mxl", ".mid"))
    outcomes = [check(sample) for sample in samples[:1]]  # Alone, because the first run may set Wine up.
    with ThreadPoolExecutor(4) as pool:
        outcomes += pool.map(check, samples[1:])
    for sample, (_, remark) in zip(samples, outcomes):
        if remark:
            print(f"{sample.name}: {remark}")
    failed = sum(not passed for passed, _ in outcomes)
    print(f"{len(samples)} files: {sum(not remark for _, remark in outcomes)} without remark, {failed} failed")
    return 1 if failed else 0


sys.exit(main())
