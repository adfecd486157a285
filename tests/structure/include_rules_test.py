#!/usr/bin/env python3
"""The include check passes on src/ and fails on each include that the
libraries' rules, as the build writes them, do not allow, added to a copy
of src/.

Usage: include_rules_test.py SRC_DIR RULES_JSON"""
import pathlib
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import check_includes  # noqa: E402

if len(sys.argv) < 3:
    sys.exit(__doc__)
RULES = sys.argv.pop(2)
SRC = pathlib.Path(sys.argv.pop(1))

# (file of src/, line added to it, what the report says; None: allowed)
CASES = [
    ("system/host/system_info.cpp", '#include "ui/master_view_wx.h"', "system may not depend on ui"),
    ("ui/progress_panel.cpp", '#include "download/downloader.h"', "ui may not depend on download"),
    ("download/downloader.cpp", '#include "install/installer_base.h"', "download may not depend on install"),
    ("install/installer_base.cpp", '#include "download/downloader.h"', "install may not depend on download"),
    ("system/process/child_process.cpp", '#include "install/installer_base.h"', "system may not depend on install"),
    ("verify/integrity_verifier.cpp", '#include "core/master_controller.h"', "verify may not depend on core"),
    ("ui/master_view_wx.cpp", '#include "core/master_model.h"', "ui may not depend on core"),
    ("install/installer_base.h", '#include "core/master_model.h"', "forward declaration only"),
    ("ui/master_view_wx.h", '#include "core/master_controller.h"', "forward declaration only"),
    ("app/qvmaster_app.cpp", '#include "ui/master_view_wx.h"', "app may not depend on ui"),
    ("core/master_model.cpp", '#include "tests/harness/wait.h"', "names no library of src/"),
    ("download/downloader.cpp", '#include "request_relay.h"', "names no library of src/"),
    # The other form names a library as well.
    ("system/host/system_info.cpp", '#include <ui/master_view_wx.h>', "system may not depend on ui"),
    ("install/installer_base.h", '#include <core/master_model.h>', "forward declaration only"),
    # What the rules allow.
    ("verify/integrity_verifier.cpp", '#include "system/process/detached_launch.h"', None),
    ("install/installer_linux.cpp", '#include "core/master_enums.h"', None),
    ("core/master_model.cpp", '#include "ui/master_view_wx.h"', None),
    ("ui/progress_panel.h", '#include "core/master_enums.h"', None),
    ("ui/master_view_wx.cpp", '#include "system/diagnostics/diagnostics.h"', None),
    ("download/downloader.cpp", '#include <wx/string.h>', None),
]


class IncludeRulesTest(unittest.TestCase):
    def test_the_sources_keep_the_rules(self):
        self.assertEqual(check_includes.violations(SRC, RULES), [])

    def test_each_include_outside_the_rules_is_reported(self):
        for file, line, why in CASES:
            with self.subTest(file=file, line=line), tempfile.TemporaryDirectory() as scratch:
                copy = pathlib.Path(scratch) / "src"
                shutil.copytree(SRC, copy)
                with open(copy / file, "a", encoding="utf-8") as source:
                    source.write(line + "\n")
                found = check_includes.violations(copy, RULES)
                if why is None:
                    self.assertEqual(found, [])
                else:
                    self.assertEqual(len(found), 1, found)
                    self.assertIn(file, found[0])
                    self.assertIn(why, found[0])

    def test_a_file_outside_the_libraries_is_reported(self):
        with tempfile.TemporaryDirectory() as scratch:
            copy = pathlib.Path(scratch) / "src"
            shutil.copytree(SRC, copy)
            (copy / "stray.cpp").write_text("int x;\n")
            self.assertEqual(check_includes.violations(copy, RULES), ["stray.cpp: lies in no library's folder"])


if __name__ == "__main__":
    unittest.main()
