"""A reader of score files written from docs/file-format.md alone, to show that it is enough to write one."""
import struct
from dataclasses import dataclass, field
from fractions import Fraction

MAGIC = b"vsgf"
SCORE_KIND = 5
CONTAINER, BOOL, INT, INT64, REAL, TEXT, BYTES, COLOUR = 0, 1, 2, 3, 4, 6, 7, 11
LEAF_SIZES = {BOOL: 1, INT: 4, INT64: 8, REAL: 4, COLOUR: 4}
SECTION_ORDER = [0x1000, 0x3000, 0x2000, 0x2100, 0x2200, 0x2A00, 0x2400, 0x2700, 0x2800, 0x2900, 0x2B00, 0x2F00,
                 0x2F20, 0x2C00, 0x2D10, 0x2E00, 0x3100, 0x3200, 0x3500, 0x3507, 0x3510, 0x3513, 0x1800, 0x3520,
                 0x3600]
WHOLE = 256
STEPS_PER_OCTAVE = 7
SCALE = [0, 2, 4, 5, 7, 9, 11]  # semitones above C of the steps C D E F G A B
MIDDLE_C_STEP, MIDDLE_C_KEY = 35, 60
HIGHEST_KEY = 127
SHARP_ORDER, FLAT_ORDER = [3, 0, 4, 1, 5, 2, 6], [6, 2, 5, 1, 4, 0, 3]
ALTERATION = {0: -1, 1: 0, 2: 1, 4: 2, 5: -2}  # written accidental: flat, natural, sharp, double sharp, double flat
NO_ACCIDENTAL = 3
REST_VELOCITY = 0
TREMOLO_PAIRS = range(10, 14)
PERCUSSION = 2  # staff type


class Malformed(Exception):
    pass


@dataclass
class Element:
    id: int
    type: int
    payload: bytes = b""
    children: list = field(default_factory=list)

    def all(self, id):
        return [child for child in self.children if child.id == id]

    def first(self, id):
        found = self.all(id)
        return found[0] if found else None

    def value(self, id, default=None, type=None):
        child = self.first(id)
        if child is None:
            return default
        if type is not None and child.type != type:
            raise Malformed(f"{id:04X} has type {child.type}, not {type}")
        return child.decoded()

    def decoded(self):
        if self.type in LEAF_SIZES and len(self.payload) != LEAF_SIZES[self.type]:
            raise Malformed(f"{self.id:04X} has {len(self.payload)} bytes for type {self.type}")
        if self.type == BOOL:
            return self.payload[0] != 0
        if self.type == INT:
            return struct.unpack("<i", self.payload)[0]
        if self.type == REAL:
            return struct.unpack("<f", self.payload)[0]
        if self.type == INT64:
            return struct.unpack("<d", self.payload)[0]
        if self.type == TEXT:
            if not self.payload.endswith(b"\0"):
                raise Malformed(f"text {self.id:04X} does not end in a zero")
            return self.payload[:-1].decode("utf-8")
        if self.type == COLOUR:
            return tuple(self.payload)
        return self.payload


def parse_elements(data, start, end):
    elements = []
    while start < end:
        if end - start < 12:
            raise Malformed(f"an element header at {start} is cut off")
        id, type, size = struct.unpack_from("<HHQ", data, start)
        start += 12
        if size > end - start:
            raise Malformed(f"element {id:04X} at {start - 12} runs past its parent")
        element = Element(id, type)
        if type == CONTAINER:
            element.children = parse_elements(data, start, start + size)
        else:
            element.payload = data[start:start + size]
        elements.append(element)
        start += size
    return elements


def parse_container(data, kind=SCORE_KIND):
    """Answers the format version and the root element."""
    if len(data) < 28 or data[:4] != MAGIC or data[-4:] != MAGIC:
        raise Malformed("not a container")
    container_version, found_kind, format_version = struct.unpack_from("<HIH", data, 4)
    if container_version != 1 or found_kind != kind:
        raise Malformed(f"container version {container_version}, kind {found_kind}")
    id, type, size = struct.unpack_from("<HHQ", data, 12)
    if (id, type) != (0, CONTAINER) or 24 + size + 4 != len(data):
        raise Malformed("the root does not fill the container")
    return format_version, Element(0, CONTAINER, children=parse_elements(data, 24, 24 + size))


@dataclass
class Event:
    staff: int
    measure: int
    voice: int
    code: int
    dots: int
    tremolo: int
    notes: list  # (step, accidental, velocity, tied)
    factor: Fraction = Fraction(1)
    graces: list = field(default_factory=list)  # their notes, in order of time


def read_notes(element):
    return [(note.value(0x2503, type=INT), note.value(0x2504, NO_ACCIDENTAL, INT), note.value(0x2506, 100, INT),
             note.value(0x2510, False, BOOL)) for note in (element.first(0x2500) or Element(0, 0)).all(0x2501)]


def written_ticks(code, dots):
    part = WHOLE >> code if code >= 0 else WHOLE << -code
    ticks = part
    for _ in range(dots):
        part //= 2
        ticks += part
    return ticks


def key_alterations(key):
    """The alteration of each step (0 = C) that a key code gives."""
    alterations = [0] * STEPS_PER_OCTAVE
    if 1 <= key <= 7:
        for step in SHARP_ORDER[:key]:
            alterations[step] = 1
    elif 8 <= key <= 14:
        for step in FLAT_ORDER[:key - 7]:
            alterations[step] = -1
    return alterations


def midi_key(step, alteration):
    return MIDDLE_C_KEY + (step // STEPS_PER_OCTAVE - MIDDLE_C_STEP // STEPS_PER_OCTAVE) * 12 \
        + SCALE[step % STEPS_PER_OCTAVE] + alteration


class Score:
    def __init__(self, data):
        self.version, self.root = parse_container(data)
        sections = [element.id for element in self.root.children]
        if [id for id in sections if id in SECTION_ORDER] != sorted(
                (id for id in sections if id in SECTION_ORDER), key=SECTION_ORDER.index):
            raise Malformed(f"sections out of order: {[f'{id:04X}' for id in sections]}")
        self.header = self.root.first(0x1000)
        self.staves = self.root.first(0x2100).all(0x2101)
        self.percussion = [staff.value(0x2106, 0, INT) == PERCUSSION for staff in self.staves]
        self.measures = self.root.first(0x2200).all(0x2201)
        self.events = self.read_events()
        self.apply_tuplets()

    def title(self):
        return self.header.value(0x1324, "", TEXT)

    def measure_ticks(self, measure):
        record = self.measures[measure]
        return WHOLE // record.value(0x2206, 4, INT) * record.value(0x2205, 4, INT)

    def key(self, measure, staff):
        return self.measures[measure].first(0x2300).all(0x2301)[staff].value(0x2303, 0, INT)

    def clef(self, measure, staff):
        return self.measures[measure].first(0x2300).all(0x2301)[staff].value(0x2302, 0, INT)

    def read_events(self):
        """Every child of the events section, numbered as the other sections count them; graces are None and go
        with the chord that they stand in front of."""
        events, main_of = [], {}
        for number, element in enumerate(self.root.first(0x2400).children):
            events.append(None)
            if element.id == 0x24A0:
                main = main_of.get(element.value(0x24A1, type=INT))
                if main is not None:
                    main_of[number] = main
                    events[main].graces.insert(0, read_notes(element))  # the nearest comes first
            elif element.id == 0x2401:
                main_of[number] = number
                events[number] = Event(element.value(0x2402, type=INT), element.value(0x2403, type=INT),
                                       element.value(0x2404, type=INT), element.value(0x2406, type=INT),
                                       element.value(0x2407, 0, INT), element.value(0x2414, 0, INT),
                                       read_notes(element))
        return events

    def apply_tuplets(self):
        for tuplet in (self.root.first(0x2C00) or Element(0, 0)).all(0x2C01):
            first, last = tuplet.value(0x2C02, type=INT), tuplet.value(0x2C03, type=INT)
            ratio = Fraction(tuplet.value(0x2C09, type=INT), tuplet.value(0x2C08, type=INT))
            for event in self.events[first:last + 1]:
                if event:
                    event.factor *= ratio

    def voices(self):
        """The chords of each voice of each staff-measure, in order."""
        voices = {}
        for event in self.events:
            if event:
                voices.setdefault((event.measure, event.staff, event.voice), []).append(event)
        return voices

    def event_ticks(self, event, previous):
        if event.code == 0 and all(note[2] == REST_VELOCITY for note in event.notes):
            return Fraction(self.measure_ticks(event.measure))
        ticks = Fraction(written_ticks(event.code, event.dots)) * event.factor
        halved = event.tremolo in TREMOLO_PAIRS or (previous and previous.tremolo in TREMOLO_PAIRS)
        return ticks / 2 if halved else ticks

    def note_lines(self):
        """What `scoretool notes` lists: measure, staff, voice, onset and length in ticks, and the key struck."""
        lines = []
        struck = {}  # (staff, voice, step) -> key of a note tied to the next event
        voices = self.voices()
        # In time order along each staff and voice, for the ties; listed by measure, staff and voice.
        for (measure, staff, voice), chords in sorted(voices.items(), key=lambda item: (item[0][1], item[0][2], item[0][0])):
            alterations = key_alterations(self.key(measure, staff))
            in_force = {}
            onset, previous = Fraction(0), None
            for chord in chords:
                ticks = self.event_ticks(chord, previous)
                for step, accidental, velocity, _ in (note for grace in chord.graces for note in grace):
                    if accidental != NO_ACCIDENTAL and velocity != REST_VELOCITY:
                        in_force[step] = ALTERATION[accidental]
                tied_on = {}
                for step, accidental, velocity, tied in chord.notes:
                    if velocity == REST_VELOCITY:
                        continue
                    if self.percussion[staff]:
                        key = midi_key(step, ALTERATION.get(accidental, 0))
                    else:
                        if accidental != NO_ACCIDENTAL:
                            in_force[step] = ALTERATION[accidental]
                        key = midi_key(step, in_force.get(step, alterations[step % STEPS_PER_OCTAVE]))
                    key = min(max(key, 0), HIGHEST_KEY)
                    key = struck.get((staff, voice, step), key)
                    if tied:
                        tied_on[(staff, voice, step)] = key
                    lines.append(((measure, staff, voice),
                                  f"{measure}\t{staff}\t{voice}\t{float(onset):g}\t{float(ticks):g}\t{key}"))
                struck = {place: key for place, key in struck.items() if place[:2] != (staff, voice)} | tied_on
                onset += ticks
                previous = chord
        return [line for _, line in sorted(lines, key=lambda line: line[0])]
