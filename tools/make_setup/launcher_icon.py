"""Writes the resource script of the setup launcher: the program's own icon, so that the setup shows it too.

Usage: launcher_icon.py PICTURES.rc OUT.rc
"""
import sys
from pathlib import Path

pictures, output = Path(sys.argv[1]), Path(sys.argv[2])
rows = [line.split("//")[0].strip() for line in pictures.read_text().splitlines() if line.endswith("// app ProgramIcon")]
if len(rows) != 1:
    sys.exit(f"{pictures}: the program's icon is not there")
output.write_text(rows[0] + "\n")
