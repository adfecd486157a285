#!/usr/bin/python3
"""The peak memory of a whole run of the installed wizard against the
wizard's own window with no logic behind it (same_widgets), both started by
the same user in the same sandbox: one display, one session bus with its
accessibility bus, one environment. Run through
`tests/harness/launch.sh --sandbox --demo --prepare --session-bus`:

    whole_run_memory.py SAME_WIDGETS

The run is the demo's (tests/e2e/installed_wizard.py, case success), and it
must pass that driver's checks; the driver's outcome, as JSON, says whether
it did and the wizard's peak. The two peaks in KiB, the wizard's first, go
on one line into the file `whole-run-memory` of QV_ARTIFACTS_DIR, which the
sandbox hands back: its stdout also carries what the session bus's services
print.
"""
import json
import os
import subprocess
import sys

DRIVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e", "installed_wizard.py")


def same_widgets_peak_kib(program):
    """Started as the driver starts the wizard from its menu entry: the
    accessibility bridge on, in the user's home, no input."""
    env = dict(os.environ)
    env.pop("NO_AT_BRIDGE", None)
    done = subprocess.run([program], cwd=os.environ["HOME"], env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, text=True, check=True, timeout=60)
    return int(done.stdout)


def main():
    if os.environ.get("QV_SANDBOX_PHASE") == "prepare":
        return subprocess.run([DRIVER, "test", "success"]).returncode
    artifacts = os.environ["QV_ARTIFACTS_DIR"]
    os.makedirs(artifacts, exist_ok=True)
    outcome_file = os.path.join(os.environ["HOME"], "whole-run-outcome.json")
    driven = subprocess.run([DRIVER, "test", "success", "--outcome", outcome_file])
    try:
        with open(outcome_file, encoding="utf-8") as source:
            outcome = json.load(source)
    except (OSError, ValueError) as unread:
        print(f"the driver left no outcome ({unread}); it ended with status {driven.returncode}", file=sys.stderr)
        return 1
    # 0 stands for a peak that could not be read.
    if driven.returncode != 0 or not outcome["passed"] or outcome["peak_kib"] <= 0:
        print(f"the whole run did not check out: {json.dumps(outcome)}", file=sys.stderr)
        return 1
    with open(os.path.join(artifacts, "whole-run-memory"), "w", encoding="utf-8") as out:
        out.write(f"{outcome['peak_kib']} {same_widgets_peak_kib(sys.argv[1])}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
