"""Writes the outline file of every music symbol in a table. See resources/symbols/README.md."""

import argparse
import shlex
from dataclasses import dataclass
from pathlib import Path

from fontTools.misc.transform import Transform
from fontTools.pens.basePen import BasePen
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.recordingPen import DecomposingRecordingPen, RecordingPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

FILE_UNITS_PER_STAFF = 100
TEXT_FONT_FILES = {"regular": "LiberationSerif-Regular.ttf", "italic": "LiberationSerif-Italic.ttf"}


@dataclass
class Symbol:
    name: str
    source: str
    x_rule: str
    y_rule: str
    options: dict
    lowered: bool


def read_table(path):
    lowered = False
    for line in path.read_text(encoding="utf-8").splitlines():
        words = shlex.split(line, comments=True)
        if not words:
            continue
        if words[0].startswith("["):
            lowered = "lowered" in words[1:]
            continue
        yield Symbol(*words[:4], dict(split_setting(word) for word in words[4:]), lowered)


def split_setting(word):
    name, _, value = word.partition("=")
    return name, float(value or 0)


class Outline:
    """Contours in staff units, y downwards."""

    def __init__(self, font, characters):
        """Sets the characters side by side. `advance` is where the next one would start."""
        self.contours = RecordingPen()
        self.advance = 0.0
        glyphs = font.getGlyphSet()
        unit = 1 / font["head"].unitsPerEm
        for character in characters:
            glyph = glyphs[font.getBestCmap()[character]]
            shape = DecomposingRecordingPen(glyphs)
            glyph.draw(shape)
            shape.replay(TransformPen(self.contours, (unit, 0, 0, -unit, self.advance, 0)))
            self.advance += glyph.width * unit

    def transform(self, transform):
        result = RecordingPen()
        self.contours.replay(TransformPen(result, transform))
        self.contours = result

    def ink(self):
        """(left, top, right, bottom)"""
        pen = BoundsPen(None)
        self.contours.replay(pen)
        return pen.bounds


class PathDataPen(BasePen):
    """Writes the part of SVG path data that the program reads: M, L, C and Z, with a blank before every number."""

    def __init__(self):
        super().__init__(None)
        self.lines = []

    def _add(self, command, *points):
        numbers = (round(value * FILE_UNITS_PER_STAFF, 3) + 0.0 for point in points for value in point)
        self.lines.append(" ".join([command, *(f"{number:g}" for number in numbers)]))

    def _moveTo(self, point):
        self._add("M", point)

    def _lineTo(self, point):
        self._add("L", point)

    def _curveToOne(self, control1, control2, end):
        self._add("C", control1, control2, end)

    def _closePath(self):
        self._add("Z")


def load_outline(source, fonts):
    face, separator, text = source.partition(":")
    if separator:
        return Outline(fonts[face], map(ord, text))
    return Outline(fonts["music"], (int(code, 16) for code in source.split("+")))


def resize(outline, options):
    scale = options["period"] / outline.advance if "period" in options else options.get("scale", 1)
    left, top, right, bottom = outline.ink()
    scale_x = options["width"] / (right - left) if "width" in options else scale
    scale_y = options["height"] / (bottom - top) if "height" in options else scale
    outline.transform(Transform().scale(scale_x, scale_y))
    if "upright" in options:
        outline.transform(Transform(0, -1, 1, 0, 0, 0))


def anchor(outline, symbol):
    left, top, right, bottom = outline.ink()
    x_edge, x = split_setting(symbol.x_rule)
    y_edge, y = split_setting(symbol.y_rule)
    x -= {"left": left, "centre": (left + right) / 2, "right": right}[x_edge]
    y -= {"top": top, "centre": (top + bottom) / 2, "bottom": bottom, "origin": 0}[y_edge]
    outline.transform(Transform().translate(x, y + 1 if symbol.lowered else y))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("table", type=Path)
    parser.add_argument("music_font", type=Path)
    parser.add_argument("text_font_folder", type=Path)
    parser.add_argument("output_folder", type=Path)
    arguments = parser.parse_args()

    fonts = {face: TTFont(arguments.text_font_folder / name) for face, name in TEXT_FONT_FILES.items()}
    fonts["music"] = TTFont(arguments.music_font)
    arguments.output_folder.mkdir(parents=True, exist_ok=True)
    for symbol in read_table(arguments.table):
        outline = load_outline(symbol.source, fonts)
        resize(outline, symbol.options)
        anchor(outline, symbol)
        pen = PathDataPen()
        outline.contours.replay(pen)
        (arguments.output_folder / f"{symbol.name}.txt").write_text("\n".join(pen.lines) + "\n", encoding="ascii")


if __name__ == "__main__":
    main()
