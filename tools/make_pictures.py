"""Turns the picture tables into PNG resources and headers that name them. See resources/pictures/README.md.

Usage: make_pictures.py NODE_MODULES OUTPUT_FOLDER TABLE...
"""
import functools
import hashlib
import re
import struct
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass
from pathlib import Path

from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.ttLib import TTFont

PALETTE = {"ink": "#2b2f36", "blue": "#1e62b5", "green": "#2a8a43", "red": "#c53030", "amber": "#c77c0a",
           "purple": "#7248b5", "grey": "#8a919c", "pale": "#dce8f8"}
RESOLUTIONS = {"RCDATA": 1.0, "PICTURE150": 1.5, "PICTURE200": 2.0}  # the resource type of each scale
ICON_SIZES = (16, 24, 32, 48, 256)
ICON_SET_SIZES = (12, 16, 20, 24, 28, 32, 48)
TEXT_FONTS = {"sans": "LiberationSans-Regular", "bold": "LiberationSans-Bold", "serif": "LiberationSerif-Regular",
              "italic": "LiberationSerif-BoldItalic"}

node_modules, output = Path(sys.argv[1]), Path(sys.argv[2])


@dataclass
class Picture:
    table: Path
    name: str
    number: int
    kind: str  # "png", "icon" or "svg"
    width: int
    height: int
    source: str


@functools.cache
def load_font(name):
    if name == "music":
        return TTFont(node_modules / "@vexflow-fonts/bravura/bravura.otf")
    return TTFont(f"/usr/share/fonts/truetype/liberation2/{TEXT_FONTS[name]}.ttf")


def outline(font_name, characters):
    """The characters side by side, in font units with y up: their SVG, their ink box and the units in an em."""
    font = load_font(font_name)
    glyphs, names = font.getGlyphSet(), font.getBestCmap()
    paths, boxes, x = "", [], 0
    for character in characters:
        glyph = glyphs[names[ord(character)]]
        path, bounds = SVGPathPen(glyphs), BoundsPen(glyphs)
        glyph.draw(path)
        glyph.draw(bounds)
        if bounds.bounds:
            left, bottom, right, top = bounds.bounds
            boxes.append((left + x, bottom, right + x, top))
            paths += f'<path transform="translate({x})" d="{path.getCommands()}"/>'
        x += glyph.width
    lefts, bottoms, rights, tops = zip(*boxes)
    return paths, (min(lefts), min(bottoms), max(rights), max(tops)), font["head"].unitsPerEm


def place_outline(font_name, characters, options, picture):
    paths, (left, bottom, right, top), em = outline(font_name, characters)
    if "box" in options or "x" not in options:
        x, y, width, height = map(float, options.get("box", f"1 1 {picture.width - 2} {picture.height - 2}").split())
        scale = min(width / (right - left), height / (top - bottom), float(options.get("size", "inf")) / em)
        x, y = x + width / 2 - scale * (left + right) / 2, y + height / 2 + scale * (bottom + top) / 2
    else:
        x, y, scale = float(options["x"]), float(options["y"]), float(options["size"]) / em
    return f'<g fill="{options.get("fill", "$ink")}" transform="translate({x} {y}) scale({scale} {-scale})">{paths}</g>'


def expand_glyph(options, picture):
    return place_outline("music", [chr(int(code, 16)) for code in options["code"].split()], options, picture)


def expand_label(options, picture):
    return place_outline(options.get("font", "sans"), options["text"], options, picture)


def expand_icon(options, picture):
    size = float(options.get("size", min(picture.width, picture.height)))
    for drawn_at in sorted(ICON_SET_SIZES, key=lambda drawn_at: abs(drawn_at - size)):
        file = node_modules / f'@fluentui/svg-icons/icons/{options["name"]}_{drawn_at}_{options.get("style", "regular")}.svg'
        if file.exists():
            body = re.search(r"<svg[^>]*>(.*)</svg>", file.read_text(), re.S)[1]
            x, y = options.get("x", (picture.width - size) / 2), options.get("y", (picture.height - size) / 2)
            return f'<g fill="{options.get("fill", "$ink")}" transform="translate({x} {y}) scale({size / drawn_at})">{body}</g>'
    raise KeyError(f'the icon set has no "{options["name"]}"')


def expand_staff(options, picture):
    left, width = float(options.get("x", 0)), float(options.get("width", picture.width))
    lines = (f'M{left} {float(options["y"]) + line * float(options["gap"])}h{width}'
             for line in range(int(options.get("lines", 5))))
    return f'<path stroke="{options.get("stroke", "$grey")}" d="{"".join(lines)}"/>'


def expand_file(options, picture):
    return expand((picture.table.parent / options["name"]).read_text(), picture)


ELEMENTS = {"glyph": expand_glyph, "label": expand_label, "icon": expand_icon, "staff": expand_staff, "file": expand_file}


def expand(source, picture):
    def replace(match):
        return ELEMENTS[match[1]](dict(re.findall(r'(\w+)="([^"]*)"', match[2])), picture)

    return re.sub(rf'<({"|".join(ELEMENTS)})\b((?:[^>"]|"[^"]*")*)/>', replace, source)


def to_svg(picture):
    try:
        body = re.sub(r"\$([a-z]+)", lambda match: PALETTE[match[1]], expand(picture.source, picture))
    except (KeyError, OSError, ValueError) as error:
        sys.exit(f"{picture.table}: {picture.name}: {error!r}")
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{picture.width}" height="{picture.height}" '
            f'viewBox="0 0 {picture.width} {picture.height}">{body}</svg>').encode()


def cached_file(key, suffix, make):
    """Files are named after what they show, so only new and changed pictures are drawn."""
    file = output / "drawn" / (hashlib.sha1(key).hexdigest()[:16] + suffix)
    if not file.exists():
        file.write_bytes(make())
    return file


def rasterise(svg, width, height):
    command = ["rsvg-convert", f"--width={round(width)}", f"--height={round(height)}"]
    return cached_file(svg + repr(command).encode(), ".png",
                       lambda: subprocess.run(command, input=svg, stdout=subprocess.PIPE, check=True).stdout)


def make_icon(svg):
    images = [rasterise(svg, size, size).read_bytes() for size in ICON_SIZES]
    directory = struct.pack("<3H", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    for size, image in zip(ICON_SIZES, images):
        directory += struct.pack("<4B2H2I", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return directory + b"".join(images)


def resource_lines(picture, svg):
    if picture.kind == "icon":
        return [f'{picture.number} ICON "{cached_file(svg, ".ico", lambda: make_icon(svg))}"']
    if picture.kind == "svg":
        return [f'{picture.number} RCDATA "{cached_file(svg, ".svg", lambda: svg)}"']
    return [f'{picture.number} {kind} "{rasterise(svg, picture.width * scale, picture.height * scale)}"'
            for kind, scale in RESOLUTIONS.items()]


def read_table(table):
    text = re.sub(r"^#.*$", "", table.read_text(), flags=re.M)
    for row in filter(str.strip, re.sub(r"\n[ \t]+", " ", text).splitlines()):
        match = re.fullmatch(r"(\w+)\s+(\d{1,5})\s+(?:(icon|svg):)?(\d+)(?:x(\d+))?\s+(<.*)", row)
        if not match:
            sys.exit(f"{table}: cannot read the row {row[:60]}")
        name, number, kind, width, height, source = match.groups()
        if not 0 < int(number) < 65536:
            sys.exit(f"{table}: {name} needs a number from 1 to 65535")
        yield Picture(table, name, int(number), kind or "png", int(width), int(height or width), source)


def refuse_repeats(pictures):
    seen = {}
    for picture in pictures:
        for key in (picture.name, (picture.kind == "icon", picture.number)):
            if seen.setdefault(key, picture) is not picture:
                sys.exit(f"{picture.table}: {picture.name} repeats the name or number of {seen[key].name}")


def write_header(table, pictures):
    constants = "".join(f"inline constexpr Picture {p.name}{{{p.number}}};\n" for p in pictures if p.table == table)
    text = (f'// Made from resources/pictures/{table.name}.\n#pragma once\n\n#include "vesk/graphics/picture_id.h"\n\n'
            f"namespace vesk::picture {{\n{constants}}}\n")
    header = output / "pictures" / f"{table.stem}.h"
    if not header.exists() or header.read_text() != text:
        header.write_text(text)


def main():
    tables = [Path(name) for name in sys.argv[3:]]
    pictures = [picture for table in tables for picture in read_table(table)]
    refuse_repeats(pictures)
    for folder in ("pictures", "drawn"):
        (output / folder).mkdir(parents=True, exist_ok=True)
    for table in tables:
        write_header(table, pictures)
    with ThreadPoolExecutor(4) as pool:
        resources = list(pool.map(resource_lines, pictures, [to_svg(picture) for picture in pictures]))
    (output / "pictures.rc").write_text("".join(f"{line}  // {picture.table.stem} {picture.name}\n"
                                                for picture, lines in zip(pictures, resources) for line in lines))


main()
