#!/usr/bin/python3
"""The demo distribution's facts, from tests/sandbox/demo/manifest.json,
for the Python tools (import it) and for scripts and the C++ build:

    demo_manifest.py get KEY[.KEY...]   a value: text as it is, a list a
                                        line each
    demo_manifest.py header OUT         writes a C++ header of constants
                                        (namespace demo)

Runs inside the Debian 11 root too: Python 3.9.
"""
import json
import os
import re
import sys

PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sandbox", "demo", "manifest.json")


def load():
    with open(PATH, encoding="utf-8") as source:
        return json.load(source)


def value(keys):
    found = load()
    for key in keys.split("."):
        found = found[key]
    return found


def _cpp_string(text):
    return json.dumps(text, ensure_ascii=False)


def _cpp_name(key):
    return "k" + "".join(part.capitalize() for part in re.split(r"[_\W]+", key) if part)


def header(manifest):
    """The manifest as C++ constants: texts as `inline constexpr char
    kName[]`, the package list as an array of them, each browser's fields
    as kBrowserField, and the whole manifest as kManifestJson."""
    lines = ["// Generated from tests/sandbox/demo/manifest.json by tests/harness/demo_manifest.py; edit that file.",
             "#pragma once", "", "namespace demo {", ""]

    def text(name, content):
        lines.append(f"inline constexpr char {name}[] = {_cpp_string(content)};")

    for key, content in manifest.items():
        if key == "about":
            continue
        if isinstance(content, str):
            text(_cpp_name(key), content)
        elif isinstance(content, list):
            items = ", ".join(_cpp_string(item) for item in content)
            lines.append(f"inline constexpr const char* {_cpp_name(key)}[] = {{{items}}};")
        else:
            for inner, fields in content.items():
                if isinstance(fields, str):
                    text(_cpp_name(key + "_" + inner), fields)
                else:
                    for field, content_of_field in fields.items():
                        text(_cpp_name(inner + "_" + field), content_of_field)
    # The whole manifest too, for the tables that name its values.
    text("kManifestJson", json.dumps(manifest, ensure_ascii=False))
    lines += ["", "}  // namespace demo", ""]
    return "\n".join(lines)


def main(argv):
    if len(argv) == 2 and argv[0] == "get":
        found = value(argv[1])
        print("\n".join(found) if isinstance(found, list) else found)
    elif len(argv) == 2 and argv[0] == "header":
        os.makedirs(os.path.dirname(os.path.abspath(argv[1])), exist_ok=True)
        with open(argv[1], "w", encoding="utf-8") as out:
            out.write(header(load()))
    else:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
