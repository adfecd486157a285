#!/usr/bin/python3
"""Each fact of the demo distribution is written once, in
tests/sandbox/demo/manifest.json: no other tracked file of the tree holds
its version, its archive's name, its packages' names or its browsers'
versions. The tools read the manifest instead (C++ through the header that
tests/harness/demo_manifest.py writes at build time).

Usage: demo_manifest_test.py [TREE]   (default: this checkout)"""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TREE = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 and not sys.argv[1].startswith("-") else \
    os.path.normpath(os.path.join(HERE, "..", ".."))
MANIFEST = "tests/sandbox/demo/manifest.json"
sys.path.insert(0, os.path.join(HERE, "..", "harness"))
import demo_manifest  # noqa: E402  (found through the path above)

# Places that hold some of these texts for reasons of their own, not as the
# demo's facts: the wizard itself (the packages it asks the archive's
# install.sh for, which the demo has to match: the whole runs check that)
# and the fuzzers' recorded inputs.
OWN_REASONS = (
    "src/",
    "tests/fuzz/corpus/",
)


def checked_values(manifest):
    """The texts that name the demo alone: a browser's package name such as
    "falkett" is also an ordinary word of the tree, so the browsers are
    checked by their versions."""
    values = [manifest["version"], manifest["archive"]] + list(manifest["csp_packages"])
    values += [browser["version"] for browser in manifest["browsers"].values()]
    return values


def holders(tree, values):
    """For each value, the tracked files of `tree` that hold it, outside
    the places with reasons of their own."""
    listed = subprocess.run(["git", "-C", tree, "ls-files", "-z"], stdout=subprocess.PIPE, check=True).stdout
    found = {value: [] for value in values}
    for name in sorted(listed.decode("utf-8").split("\0")):
        path = os.path.join(tree, name)
        if not name or name.startswith(OWN_REASONS) or not os.path.isfile(path):
            continue
        with open(path, "rb") as source:
            content = source.read()
        for value in values:
            if value.encode("utf-8") in content:
                found[value].append(name)
    return found


class DemoManifestTest(unittest.TestCase):
    def assert_written_once(self, tree, values):
        for value, files in holders(tree, values).items():
            with self.subTest(value=value):
                others = [name for name in files if name != MANIFEST]
                self.assertEqual(others, [], f"{value!r} is written again in {', '.join(others)}; "
                                             f"read it from {MANIFEST}")
                self.assertIn(MANIFEST, files, f"{value!r} is not in {MANIFEST}")

    def test_each_value_stands_in_the_manifest_alone(self):
        values = checked_values(demo_manifest.load())
        self.assertGreaterEqual(len(values), 14, values)
        self.assert_written_once(TREE, values)

    def test_a_repeated_value_is_reported_with_its_file(self):
        with tempfile.TemporaryDirectory() as scratch:
            os.makedirs(os.path.join(scratch, os.path.dirname(MANIFEST)))
            with open(os.path.join(scratch, MANIFEST), "w", encoding="utf-8") as out:
                out.write('{"version": "9.8.7"}\n')
            os.makedirs(os.path.join(scratch, "tests", "e2e"))
            with open(os.path.join(scratch, "tests", "e2e", "again.py"), "w", encoding="utf-8") as out:
                out.write('VERSION = "9.8.7"\n')
            with open(os.path.join(scratch, "src.cpp"), "w", encoding="utf-8") as out:
                out.write("// nothing of the demo\n")
            subprocess.run(["git", "-C", scratch, "init", "-q"], check=True)
            subprocess.run(["git", "-C", scratch, "add", "."], check=True)
            self.assertEqual(holders(scratch, ["9.8.7"]), {"9.8.7": ["tests/e2e/again.py", MANIFEST]})
            with self.assertRaises(AssertionError) as failed:
                DemoManifestTest("test_each_value_stands_in_the_manifest_alone").assert_written_once(
                    scratch, ["9.8.7"])
            self.assertIn("tests/e2e/again.py", str(failed.exception))


if __name__ == "__main__":
    unittest.main()
