"""Reads the notes of a MusicXML file as the format defines them, sharing nothing with the program's import.

It also notes, for each measure of each part, the rules of docs/importing.md under which the import may differ.
"""
import zipfile
from collections import defaultdict, namedtuple
from fractions import Fraction
from xml.etree import ElementTree

SEMITONES = dict(zip("CDEFGAB", (0, 2, 4, 5, 7, 9, 11)))
QUARTERS = {name: Fraction(4, 2**n) for n, name in enumerate("whole half quarter eighth 16th 32nd 64th".split())}
ACCIDENTALS = {"flat-flat": -2, "flat": -1, "natural": 0, "sharp": 1, "sharp-sharp": 2, "double-sharp": 2}
# With any of these, a performance is more than the written notes in a row.
PERFORMED = "repeat ending grace fermata tremolo arpeggiate glissando slide".split()

# Times are in quarter notes from the start of the measure.
Note = namedtuple("Note", "measure staff onset pitch tied")


def load(path):
    if path.suffix != ".mxl":
        return ElementTree.parse(path).getroot()
    with zipfile.ZipFile(path) as archive:
        container = ElementTree.fromstring(archive.read("META-INF/container.xml"))
        return ElementTree.fromstring(archive.read(container.find(".//rootfile").get("full-path")))


class Reading:
    def __init__(self, path):
        root = load(path)
        self.notes = []
        self.rules = defaultdict(set)  # By measure and staff.
        self.lengths = defaultdict(Fraction)  # Of each measure, to the end of its last note or rest.
        self.plays_as_written = not any(root.find(f".//{name}") is not None for name in PERFORMED)
        first_staff = 0
        for part in root.findall("part"):
            count = max([int(staves.text) for staves in part.iter("staves")], default=1)
            PartReader(self, range(first_staff, first_staff + count)).read(part)
            first_staff += count


class PartReader:
    def __init__(self, reading, staves):
        self.reading, self.staves = reading, staves
        self.divisions, self.bar = Fraction(1), Fraction(4)
        self.open_tuplets = defaultdict(int)

    def read(self, part):
        for self.measure, measure in enumerate(part.findall("measure")):
            self.time = self.onset = Fraction(0)
            self.voice_ends = defaultdict(Fraction)
            for element in measure:
                duration = Fraction(element.findtext("duration", "0")) / self.divisions
                if element.tag == "attributes":
                    self.read_attributes(element)
                elif element.tag in ("backup", "forward"):
                    self.time += duration if element.tag == "forward" else -duration
                elif element.tag == "note" and element.find("grace") is None:
                    self.read_note(element, duration)

    def excuse(self, rule):
        for staff in self.staves:
            self.reading.rules[self.measure, staff].add(rule)

    def read_attributes(self, attributes):
        self.divisions = Fraction(attributes.findtext("divisions", self.divisions))
        if attributes.find("time/beats") is not None:
            beats = int(attributes.findtext("time/beats").split("+")[0])
            self.bar = Fraction(4 * beats, int(attributes.findtext("time/beat-type")))

    def read_note(self, note, duration):
        staff = self.staves[0] + int(note.findtext("staff", "1")) - 1
        if note.find("chord") is None:
            self.onset, self.time = self.time, self.time + duration
            self.check_timing(note, staff, duration)
            self.reading.lengths[self.measure] = max(self.reading.lengths[self.measure], self.time)
        elif staff != self.chord_staff:
            self.excuse("a chord across staves is split")
        if note.find("unpitched") is not None:
            self.excuse("unpitched notes follow their instrument")
        if note.find("pitch") is not None:
            self.read_pitch(note, staff)

    def check_timing(self, note, staff, duration):
        self.chord_staff = staff
        voice = staff, (int(note.findtext("voice", "1")) - 1) % 4
        if self.voice_ends[voice] != self.onset:
            self.excuse("a note follows the notes before it in its voice and staff")
        self.voice_ends[voice] = self.time

        ends = [tuplet.get("type") for tuplet in note.iter("tuplet")]
        self.open_tuplets[voice] += ends.count("start")
        ratio = Fraction(int(note.findtext("time-modification/normal-notes", "1")),
                         int(note.findtext("time-modification/actual-notes", "1")))
        if ratio != 1 and self.open_tuplets[voice] <= 0 and note.find(".//tremolo") is None:
            self.excuse("a tuplet needs its start and stop")
        self.open_tuplets[voice] -= ends.count("stop")

        kind, dots = note.findtext("type"), len(note.findall("dot"))
        if note.find("rest") is not None and kind in (None, "whole") and duration == self.bar:
            return
        if kind is None and duration not in QUARTERS.values():
            self.excuse("a note without a type gets a plain value")
        elif kind is not None and (kind not in QUARTERS or dots > 3):
            self.excuse("values run from the whole note to the 64th, with three dots at most")
        elif kind is not None and abs(QUARTERS[kind] * (2 - Fraction(1, 2**dots)) * ratio - duration) > 0:
            self.excuse("the written value wins over the duration")
        elif kind == "whole" and note.find("rest") is not None:
            self.excuse("a whole rest lasts its measure")

    def read_pitch(self, note, staff):
        alter = Fraction(note.findtext("pitch/alter", "0"))
        if alter not in ACCIDENTALS.values():
            self.excuse("microtones and triple accidentals are lost")
        elif ACCIDENTALS.get(note.findtext("accidental"), alter) != alter:
            self.excuse("the shown accidental wins over the alteration")
        if note.find(".//fret") is not None:
            self.excuse("string and fret win over the pitch")
        pitch = 12 * (int(note.findtext("pitch/octave")) + 1) + SEMITONES[note.findtext("pitch/step")] + alter
        tied = any(tie.get("type") == "stop" for tie in note.iter("tied"))
        self.reading.notes.append(Note(self.measure, staff, self.onset, pitch, tied))
