#!/usr/bin/env python3
"""Fails when a platform floor includes a floor above it, or when platform/ includes a subsystem folder.

Usage: check-include-order.py SRC_DIR FLOOR...   (floors bottom to top, e.g. platform/core platform/mupdf ...)
Every violation is printed as "<file>:<line>: <its floor> includes <header> of <higher floor>".
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path: str, floors: list[str]) -> str | None:
    for floor in floors:
        if path == floor or path.startswith(floor + "/"):
            return floor
    return None


def main(argv: list[str]) -> int:
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    src = pathlib.Path(argv[1])
    floors = argv[2:]
    rank = {floor: i for i, floor in enumerate(floors)}
    violations = []
    for file in sorted(src.rglob("*")):
        if file.suffix not in (".h", ".cpp") or not file.is_file():
            continue
        relative = file.relative_to(src).as_posix()
        own = folder_of(relative, floors)
        if own is None:
            continue
        for number, line in enumerate(file.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            header = match.group(1)
            target = folder_of(header, floors)
            if target is not None and rank[target] > rank[own]:
                violations.append(f"{relative}:{number}: {own} includes {header} of {target}, a higher floor")
            elif target is None and "/" in header and (src / header).exists():
                violations.append(f"{relative}:{number}: {own} includes {header}, outside the platform floors")
    for violation in violations:
        print(violation)
    if violations:
        print(f"{len(violations)} include(s) against the floor order: {' -> '.join(floors)}")
        return 1
    print(f"include order holds: {' -> '.join(floors)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
