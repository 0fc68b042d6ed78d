#!/usr/bin/env python3
"""Fails when a source folder includes a header of a folder it may not use.

Usage: check-include-order.py [SRC_DIR]   (the src/ folder beside this script when not given)

The subsystems form a chain, each using only those below it:
    app -> editor -> rastercache -> raster -> document -> (forms, objects)
forms and objects never include each other; app alone uses watchdog. Every subsystem may use platform/.
Inside platform/ the floors go core -> mupdf -> gfx -> text -> pdf -> ui, each including only floors below
it, and no floor includes a subsystem.
Every violation is printed as "<file>:<line>: <its folder> includes <header> of <other folder>, ...".
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')

# Bottom to top.
PLATFORM_FLOORS = ["platform/core", "platform/mupdf", "platform/gfx", "platform/text", "platform/pdf", "platform/ui"]
# Each subsystem and the subsystems it uses directly; what those use, it may use too.
SUBSYSTEM_USES = {
    "app": ["editor", "watchdog"],
    "editor": ["rastercache"],
    "rastercache": ["raster"],
    "raster": ["document"],
    "document": ["forms", "objects"],
    "forms": [],
    "objects": [],
    "watchdog": [],
}
SUBSYSTEM_CHAIN = "app -> editor -> rastercache -> raster -> document -> (forms, objects)"


def folder_of(path: str) -> str | None:
    for floor in PLATFORM_FLOORS:
        if path == floor or path.startswith(floor + "/"):
            return floor
    top = path.split("/", 1)[0]
    return top if "/" in path and top in SUBSYSTEM_USES else None


def reachable(subsystem: str) -> set[str]:
    seen: set[str] = set()
    pending = list(SUBSYSTEM_USES[subsystem])
    while pending:
        used = pending.pop()
        if used not in seen:
            seen.add(used)
            pending.extend(SUBSYSTEM_USES[used])
    return seen


def violation(own: str, header: str, target: str | None, src: pathlib.Path) -> str | None:
    """Why `own` may not include `header` (of folder `target`), or None when it may."""
    if own in PLATFORM_FLOORS:
        if target in PLATFORM_FLOORS:
            if PLATFORM_FLOORS.index(target) > PLATFORM_FLOORS.index(own):
                return f"{own} includes {header} of {target}, a higher floor"
            return None
        if target is not None or ("/" in header and (src / header).exists()):
            return f"{own} includes {header}, outside the platform floors"
        return None
    if target is None or target in PLATFORM_FLOORS or target == own:
        return None
    if target not in reachable(own):
        return f"{own} includes {header} of {target}, which {own} may not use ({SUBSYSTEM_CHAIN})"
    return None


def main(argv: list[str]) -> int:
    if len(argv) > 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    src = pathlib.Path(argv[1]) if len(argv) == 2 else pathlib.Path(__file__).resolve().parent.parent / "src"
    if not src.is_dir():
        print(f"no source folder at {src}", file=sys.stderr)
        return 2
    violations = []
    for file in sorted(src.rglob("*")):
        if file.suffix not in (".h", ".cpp") or not file.is_file():
            continue
        relative = file.relative_to(src).as_posix()
        own = folder_of(relative)
        if own is None:
            continue
        for number, line in enumerate(file.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            header = match.group(1)
            reason = violation(own, header, folder_of(header), src)
            if reason:
                violations.append(f"{relative}:{number}: {reason}")
    for line in violations:
        print(line)
    if violations:
        print(f"{len(violations)} include(s) against the layering")
        return 1
    print(f"include order holds: {SUBSYSTEM_CHAIN}; {' -> '.join(PLATFORM_FLOORS)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
