"""Packs the setup program: the launcher followed by the program, the setup data file and the companion zip.

Usage: pack_setup.py LIST BIN LAUNCHER WORK OUTPUT

LIST is the table of installed files, BIN the folder of the built program (with data/ and components/ in it), WORK a
folder for the data file and the zip, OUTPUT the setup program to write.
"""

import os
import struct
import sys
import zipfile

MAGIC = b"VNLSETUP"


def read_table(path):
    """Each entry as (folder, name, source); source is None for one never carried and '?' for one carried if built."""
    rows = []
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            folder, name = fields[0], fields[1]
            source = fields[2] if len(fields) > 2 else f"{folder}/{name}"
            rows.append((folder, name, None if source == "-" else source))
    return rows


def write_data_file(rows, data, output):
    """Contents back to back, the sizes, and the sum of all content bytes modulo 2^32."""
    sizes = []
    total = 0
    with open(output, "wb") as out:
        for folder, name, source in rows:
            optional = source is not None and source.startswith("?")
            path = None if source is None else os.path.join(data, source.lstrip("?"))
            if path is None or (optional and not os.path.exists(path)):
                sizes.append(0)
                continue
            with open(path, "rb") as f:
                content = f.read()
            if len(content) >= 2**32:
                sys.exit(f"{path} is too large for the setup data file")
            out.write(content)
            sizes.append(len(content))
            total = (total + sum(content)) % 2**32
        out.write(struct.pack(f"<{len(sizes)}I", *sizes))
        out.write(struct.pack("<I", total))
    return sizes


def write_companion_zip(rows, bin_folder, output):
    """Everything beside the program that the table does not carry: the components and the rest of data/."""
    carried = {os.path.normpath(r[2].lstrip("?")) for r in rows if r[2] is not None}
    with zipfile.ZipFile(output, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as archive:
        for top in ("components", "data"):
            root = os.path.join(bin_folder, top)
            for folder, _, files in sorted(os.walk(root)):
                for name in sorted(files):
                    path = os.path.join(folder, name)
                    inside = os.path.relpath(path, root)
                    if top == "data" and os.path.normpath(inside) in carried:
                        continue
                    archive.write(path, f"{top}/{inside}".replace(os.sep, "/"))


def main():
    table, bin_folder, launcher, work, output = sys.argv[1:]
    rows = read_table(table)
    data = os.path.join(bin_folder, "data")
    missing = [r[2] for r in rows if r[2] is not None and not r[2].startswith("?") and
               not os.path.exists(os.path.join(data, r[2]))]
    if missing:
        sys.exit("The build has not made these installed files: " + ", ".join(missing))
    os.makedirs(work, exist_ok=True)
    data_file = os.path.join(work, "varnelo.dat")
    companion = os.path.join(work, "companion.zip")
    write_data_file(rows, data, data_file)
    write_companion_zip(rows, bin_folder, companion)

    parts = [os.path.join(bin_folder, "varnelo.exe"), data_file, companion]
    temporary = output + ".part"
    with open(temporary, "wb") as out:
        with open(launcher, "rb") as f:
            out.write(f.read())
        sizes = []
        for part in parts:
            with open(part, "rb") as f:
                content = f.read()
            out.write(content)
            sizes.append(len(content))
        out.write(struct.pack("<3Q", *sizes))
        out.write(MAGIC)
        # A signature that is added later starts at a multiple of eight.
        out.write(b"\0" * (-out.tell() % 8))
    os.replace(temporary, output)


if __name__ == "__main__":
    main()
