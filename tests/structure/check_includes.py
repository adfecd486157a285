#!/usr/bin/env python3
"""Checks the include lines of src/ against the libraries' drawing.

Each folder of src/ is one library. The core owns the workers (system,
download, verify, install) and the window (ui); each of those reaches back
to the core only through the model (workers) or the controller (ui), in
its .cpp files, and through the shared vocabulary headers. Nothing else
crosses a library's border. Prints one line per offending include and
exits 1 when there is any.

Usage: check_includes.py SRC_DIR
"""
import pathlib
import re
import sys

VOCABULARY = {"core/master_enums.h", "core/https_address.h", "core/transfer_figures.h", "core/outside_text.h"}
WORKER_BACK_EDGE = VOCABULARY | {"core/master_model.h"}
UI_BACK_EDGE = VOCABULARY | {"core/master_controller.h"}

# Per library: the libraries it may include freely, and the core headers
# its back-edge may name.
RULES = {
    "app": ({"app", "core", "system"}, set()),
    "core": ({"core", "system", "download", "verify", "install", "ui"}, set()),
    "system": ({"system"}, WORKER_BACK_EDGE),
    "download": ({"download"}, WORKER_BACK_EDGE),
    "verify": ({"verify", "system"}, WORKER_BACK_EDGE),
    "install": ({"install", "system"}, WORKER_BACK_EDGE),
    "ui": ({"ui"}, UI_BACK_EDGE),
}
# The back-edge's classes are named in headers by forward declaration only.
HEADER_FORBIDDEN = {"core/master_model.h", "core/master_controller.h"}
# The build's generated settings, readable everywhere.
GENERATED = {"build_settings.h"}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def offence(library, source, included):
    """Why `source` of `library` may not include `included`, or None."""
    if included in GENERATED:
        return None
    target = included.split("/", 1)[0] if "/" in included else None
    if target not in RULES:
        return "names no library of src/"
    allowed, back_edge = RULES[library]
    if target != library and source.suffix == ".h" and included in HEADER_FORBIDDEN:
        return "a header names the back-edge's class by forward declaration only"
    if target in allowed or included in back_edge:
        return None
    return f"{library} may not depend on {target}"


def violations(src):
    src = pathlib.Path(src)
    found = []
    for source in sorted(src.rglob("*")):
        if source.suffix not in (".h", ".cpp") or not source.is_file():
            continue
        library = source.relative_to(src).parts[0]
        if library not in RULES:
            found.append(f"{source.relative_to(src)}: lies in no library's folder")
            continue
        for number, line in enumerate(source.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            why = match and offence(library, source, match.group(1))
            if why:
                found.append(f"{source.relative_to(src)}:{number}: #include \"{match.group(1)}\": {why}")
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    found = violations(sys.argv[1])
    for line in found:
        print(line)
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
