#!/usr/bin/env python3
"""Children are started in one place: the C and C++ files of the tree start
a process only through src/system/process's child API (ChildProcess, RunBounded,
LaunchDetached), whose two spawning files alone call the system's
functions for it; the root programs, which link none of the wizard, have
their own two: the runner of their children, and the reader of the user's
file that takes the user's rights. A call added anywhere else is named.

Usage: child_starts_test.py TREE"""
import pathlib
import re
import shutil
import sys
import tempfile
import unittest

if len(sys.argv) < 2:
    sys.exit(__doc__)
TREE = pathlib.Path(sys.argv.pop(1))

# The calls that start a process, each a word followed by its parenthesis.
STARTS = re.compile(r"\b(wxExecute|wxShell|posix_spawnp?|v?fork|popen|system|execv[pe]?|execl[pe]?|"
                    r"g_spawn_\w+|g_subprocess_\w+)\s*\(")
SPAWNING = {"src/system/process/child_process.cpp", "src/system/process/glib_spawn.cpp", "src/install/root_child.cpp",
            "src/install/root_copy.cpp"}
FOLDERS = ("src", "tests", "bench")


def starts_outside_the_api(tree):
    """(file, line number, call) for each start outside the spawning files."""
    found = []
    for folder in FOLDERS:
        for path in sorted((tree / folder).rglob("*")):
            name = path.relative_to(tree).as_posix()
            if path.suffix not in (".c", ".cpp", ".h") or name in SPAWNING:
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                code = line.split("//", 1)[0]
                found += [(name, number, match.group(1)) for match in STARTS.finditer(code)]
    return found


class ChildStartsTest(unittest.TestCase):
    def test_the_tree_starts_children_only_through_the_api(self):
        self.assertEqual(starts_outside_the_api(TREE), [])

    def test_a_start_elsewhere_is_named(self):
        with tempfile.TemporaryDirectory() as scratch:
            copy = pathlib.Path(scratch)
            for folder in FOLDERS:
                shutil.copytree(TREE / folder, copy / folder)
            for name, call in [("tests/app/startup_test.cpp", 'wxExecute("true", wxEXEC_ASYNC);'),
                               ("src/install/installer_linux.cpp", "pid_t child = fork();"),
                               ("bench/capture/capture_benchmark.cpp", 'FILE* pipe = popen("ls", "r");')]:
                with self.subTest(file=name):
                    target = copy / name
                    original = target.read_text(encoding="utf-8")
                    target.write_text(original + "\n" + call + "\n", encoding="utf-8")
                    self.assertEqual([(entry[0], entry[2]) for entry in starts_outside_the_api(copy)],
                                     [(name, STARTS.search(call).group(1))])
                    target.write_text(original, encoding="utf-8")


if __name__ == "__main__":
    unittest.main()
