#!/usr/bin/python3
"""The peak memory of a whole run of the installed wizard against the
wizard's own window with no logic behind it (same_widgets), both started by
the same user on the same desk: one sandbox, one display, one session bus
with its accessibility bus, one environment. Run inside
`run_in_sandbox.sh --demo --prepare dbus-run-session --`:

    whole_run_memory.py SAME_WIDGETS

The run is the demo's (tests/e2e/installed_wizard.py, case success), and it
must pass that driver's checks. The two peaks in KiB, the wizard's first,
go on one line into the file `whole-run-memory` of QV_ARTIFACTS_DIR, which
the sandbox hands back: its stdout also carries what the session bus's
services print.
"""
import os
import subprocess
import sys

# The driver is imported from the source tree, which a run leaves as it was.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
import installed_wizard  # noqa: E402  (found through the path above)


def same_widgets_peak_kib(program):
    """Started as the driver starts the wizard from its menu entry: the
    accessibility bridge on, in the user's home, no input."""
    env = dict(os.environ)
    env.pop("NO_AT_BRIDGE", None)
    done = subprocess.run([program], cwd=os.environ["HOME"], env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, text=True, check=True, timeout=60)
    return int(done.stdout)


def main():
    case = installed_wizard.CASES["success"]
    if os.environ.get("QV_SANDBOX_PHASE") == "prepare":
        installed_wizard.prepare(case)
        return 0
    artifacts = os.environ["QV_ARTIFACTS_DIR"]
    os.makedirs(artifacts, exist_ok=True)
    outcome = installed_wizard.whole_run(case, artifacts, "memory-")
    # 0 stands for a peak that could not be read.
    if not installed_wizard.check(case, outcome) or outcome["peak_kib"] <= 0:
        return 1
    with open(os.path.join(artifacts, "whole-run-memory"), "w", encoding="utf-8") as out:
        out.write(f"{outcome['peak_kib']} {same_widgets_peak_kib(sys.argv[1])}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
