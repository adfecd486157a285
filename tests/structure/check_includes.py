#!/usr/bin/env python3
"""Checks the include lines of src/ against the libraries' rules, which the
build writes from the libraries' declarations (cmake/QvLibrary.cmake):

- each folder of src/, with its sub-folders, is one library; a file
  includes its own library's headers, those of the libraries it uses, the
  headers every library shares, and the build's generated headers;
- a library that calls back into the core includes the core header it
  calls back through, in its .cpp files only: headers name that class by
  forward declaration.

Both include forms are read: "folder/file.h" and <folder/file.h>. An
include in angle brackets that names no folder of src/ is a system header.
Prints one line per offending include and exits 1 when there is any.

Usage: check_includes.py SRC_DIR RULES_JSON
"""
import json
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


class Rules:
    def __init__(self, path):
        with open(path, encoding="utf-8") as source:
            rules = json.load(source)
        self.libraries = rules["libraries"]
        self.shared = set(rules["shared"])
        self.generated = set(rules["generated"])
        self.calls_back = {header for entry in self.libraries.values() for header in entry["calls_back"]}

    def offence(self, library, source, form, included):
        """Why `source` of `library` may not include `included`, or None."""
        if included in self.generated:
            return None
        target = included.split("/", 1)[0] if "/" in included else None
        if target not in self.libraries:
            return None if form == "<" else "names no library of src/"
        if target == library:
            return None
        if source.suffix == ".h" and included in self.calls_back:
            return "a header names the class it calls back by forward declaration only"
        entry = self.libraries[library]
        if target in entry["uses"] or included in self.shared or included in entry["calls_back"]:
            return None
        return f"{library} may not depend on {target}"


def violations(src, rules_path):
    src = pathlib.Path(src)
    rules = Rules(rules_path)
    found = []
    for source in sorted(src.rglob("*")):
        if source.suffix not in (".h", ".cpp") or not source.is_file():
            continue
        library = source.relative_to(src).parts[0]
        if library not in rules.libraries:
            found.append(f"{source.relative_to(src)}: lies in no library's folder")
            continue
        for number, line in enumerate(source.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            why = match and rules.offence(library, source, match.group(1), match.group(2))
            if why:
                found.append(f"{source.relative_to(src)}:{number}: {line.strip()}: {why}")
    return found


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    found = violations(sys.argv[1], sys.argv[2])
    for line in found:
        print(line)
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
