#!/usr/bin/python3
"""The wizard as a user gets it: its .deb installed in the sandbox, started
as its desktop entry starts it, by an ordinary user, against the real pkexec
and polkitd. Run inside `run_in_sandbox.sh --demo --prepare`:

    installed_wizard.py test CASE   one whole run, judged only by what it
                                    leaves: files, dpkg's database, pkexec's
                                    record of what ran as root, the wizard's
                                    diagnostics and exit, and pictures
    installed_wizard.py demo        a whole run with a summary of it
    installed_wizard.py interactive the installed wizard, for a person to use

With --wayland, the wizard runs on a Wayland desktop: weston, in a window
of the display, and the wizard started with only its socket, GTK choosing
its backend itself. It is driven through the accessibility bus alone, by
the controls' actions and editable text, and pictured by weston's
screenshooter; the run also checks that GTK chose Wayland and that Copy
puts the details on the Wayland clipboard.

With QV_DRIVER_OUTCOME set (or --outcome FILE after the mode), a test or
demo run also writes its outcome as JSON to that file: the case, whether
every check passed, the checks that failed, the wizard's exit status and
peak memory.

The case `accessible` reads the window as a screen reader does, through
the accessibility bus: every control's name and role, each stage row's
state in words through a run, and the order in which the keyboard reaches
the controls. That run is driven by the keyboard alone, once the window has
the focus as a window manager gives it.

The run is driven from outside with real mouse and keyboard input
(window_driver.py); the cases, their set-up and what each expects are in
installed_cases.py. In the prepare phase (root) it installs the package
QV_PACKAGE, unless QV_PACKAGE is empty and the system has it already, and
sets the machine up for CASE. Runs inside the Debian 11 root too: Python 3.9.
"""
import argparse
import json
import os
import sys

# The source tree stays as it was: a run writes no bytecode there.
sys.dont_write_bytecode = True
import installed_cases  # noqa: E402  (beside this file)
from wayland_wizard import WaylandWizard  # noqa: E402
from weston_session import Weston  # noqa: E402
from window_driver import Wizard  # noqa: E402


def log(text):
    print(text, flush=True)


def write_outcome(path, case, outcome, failed):
    record = {"case": case.name, "passed": not failed, "failed": failed, "exit": outcome.get("exit"),
              "peak_kib": outcome.get("peak_kib", 0)}
    with open(path, "w", encoding="utf-8") as out:
        json.dump(record, out, indent=1)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("mode", choices=("test", "demo", "interactive"))
    parser.add_argument("case", nargs="?", choices=sorted(installed_cases.CASES))
    parser.add_argument("--outcome", default=os.environ.get("QV_DRIVER_OUTCOME", ""),
                        help="a file for the run's outcome as JSON")
    parser.add_argument("--wayland", action="store_true",
                        help="on a Wayland desktop (weston in a window of the display)")
    args = parser.parse_args(argv)
    if args.mode == "test" and not args.case:
        parser.error("test needs a CASE")
    case = installed_cases.CASES[args.case if args.mode == "test" else "success"]
    if args.wayland and case.run is installed_cases.accessible_run:
        parser.error("the keyboard's run needs synthetic keys, which Wayland does not take")
    if os.environ.get("QV_SANDBOX_PHASE") == "prepare":
        installed_cases.prepare(case)
        return 0
    artifacts = os.environ["QV_ARTIFACTS_DIR"]
    os.makedirs(artifacts, exist_ok=True)
    desktop = "wayland-" if args.wayland else ""
    prefix = {"test": f"installed-{desktop}{case.name}-", "demo": f"demo-{desktop}",
              "interactive": f"interactive-{desktop}"}[args.mode]
    weston = Weston(artifacts, prefix) if args.wayland else None
    try:
        if weston:
            weston.start()
            return run(args, installed_cases.on_wayland(case), lambda p: WaylandWizard(artifacts, p, weston), prefix)
        return run(args, case, lambda p: Wizard(artifacts, p), prefix)
    finally:
        if weston:
            weston.stop()


def run(args, case, launch, prefix):
    if args.mode == "interactive":
        return launch(prefix).process.wait()
    # The driver clicks and types with xdotool, which on a person's own
    # display would reach whatever window has the focus there.
    if not os.environ.get("DISPLAY") or os.environ["DISPLAY"] != os.environ.get("QV_PRIVATE_DISPLAY"):
        log("the driver runs only on a private display (tests/harness/launch.sh)")
        return 2
    outcome = case.run(case, launch, prefix)
    if args.mode == "demo":
        log(installed_cases.summary(outcome))
        failed = [] if outcome["exit"] == 0 and len(outcome["root"]) == 2 else ["the demo's run installed both"]
    else:
        failed = installed_cases.check(case, outcome)
    if args.outcome:
        write_outcome(args.outcome, case, outcome, failed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
