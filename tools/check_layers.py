"""Fails when a folder includes a header from a folder that CMakeLists.txt does not let it use."""
import os
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def reachable_folders():
    """Maps each folder to itself and all that it uses, directly or through others."""
    reachable = {}
    script = (ROOT / "CMakeLists.txt").read_text()
    for folder, uses in re.findall(r"^varnelo_folder\(([\w/]+)(?:\s+USES (.*))?\)", script, re.M):
        reachable[folder] = {folder}.union(*(reachable[used] for used in uses.split()))
    return reachable


def folder_of(path, folders):
    path = path.removeprefix("vesk/include/")
    return next((folder for folder in folders if path.startswith(folder + "/")), None)


def upward_includes():
    reachable = reachable_folders()
    for folder, allowed in reachable.items():
        for source in [*(ROOT / folder).rglob("*"), *(ROOT / "vesk/include" / folder).rglob("*")]:
            if source.suffix not in (".h", ".cpp"):
                continue
            for header in re.findall(r'^\s*#\s*include\s*["<](.+?)[">]', source.read_text(), re.M):
                beside = source.parent / header
                path = os.path.relpath(beside, ROOT) if beside.exists() else header
                if folder_of(path, [*reachable, "tests", "tools"]) not in (None, *allowed):
                    yield f"{source.relative_to(ROOT)}: {folder} may not include {header}"


if __name__ == "__main__":
    sys.exit("\n".join(upward_includes()) or 0)
