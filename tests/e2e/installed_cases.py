"""The installed wizard's cases: the runs of whole_runs.json (beside this
file) that name an installed case, with what the table says each run
leaves, and what this driver checks beyond it. The checks run as unittest
tests, one a check, named by what they check. Runs inside the Debian 11
root too: Python 3.9."""
import copy
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))
import demo_manifest  # noqa: E402  (found through the path above)
import machine  # noqa: E402
from window_driver import (ALSO_SHOWN, CONFIRM, DETAILS, FAILED, IN_PROGRESS, KEYBOARD_ORDER,  # noqa: E402
                           RUN_TIMEOUT, STAGE_ROWS, SUCCEEDED, WAITING, RowWatch, read, role_name)

DEMO = demo_manifest.load()
VERSION = DEMO["version"]
ARCHIVE = DEMO["archive"]
UNPACKED = DEMO["unpacked"]
YANDEX = DEMO["browsers"]["yandex"]
FALKETT = DEMO["browsers"]["falkett"]
BROWSER_LOG = DEMO["browser_log"]
CSP_DOWNLOAD, INTEGRITY_CHECK, CSP_INSTALL, _, _, PLUGIN_TEST = STAGE_ROWS


def site():
    return os.environ.get("QV_HOST_SITE", "")


# ---------------------------------------------------------------- the machine

def prepare(case):
    """As root, before the user's session: the package QV_PACKAGE (where the
    system has not had it installed already), and the machine as the case
    needs it: the table's set-up steps, and the racer's package."""
    if os.environ.get("QV_PACKAGE"):
        subprocess.run(["dpkg", "-i", os.environ["QV_PACKAGE"]], check=True, stdout=subprocess.DEVNULL)
    elif not machine.package_version("quenvar-master"):
        raise RuntimeError("QV_PACKAGE names no package and quenvar-master is not installed")
    for step in case.setup:
        (kind, value), = step.items()
        if kind == "polkit":
            # The racer's administrator reads each prompt before answering.
            machine.polkit_rules("/", os.environ["QV_USER"], value["command"], value["result"],
                                 value.get("otherwise", "YES"), PromptRacer.HOLD if case.racer else None)
        elif kind == "route":
            machine.route(os.environ["QV_SERVICE_ROUTES"], value["path"], value["answer"])
        else:
            raise ValueError(f"{case.name}: this driver cannot set up {kind}")
    if case.racer:
        evil_package()


# ---------------------------------------------------------------- the runs

def whole_run(case, launch, prefix):
    """One run from the start button to its end, of the wizard that
    `launch(prefix)` starts; returns what it left."""
    racer = PromptRacer() if case.racer else None
    wizard = launch(prefix)
    agent_record = os.path.join(os.environ["HOME"], "agent.log")
    agent = machine.start_dismissing_agent(wizard.process.pid, agent_record) if case.agent else None
    if racer:
        racer.start()
    try:
        wizard.start("Anna Petrova", "anna@example.org", case.browser)
        wizard.run_to_end()
        details = wizard.open_details() if wizard.button((DETAILS,)) is not None else None
        outcome = {"log": wizard.log_text(), "rows": wizard.rows(), "details_offered": details is not None,
                   "peak_kib": wizard.peak_memory_kib(), "copied": wizard.copied}
        outcome["exit"] = wizard.close()
    finally:
        if agent:
            machine.stop(agent)
        if racer:
            racer.stop()
        if wizard.process.poll() is None:
            wizard.process.kill()
    outcome.update(replaced=racer.replaced if racer else [], decoys=read(PromptRacer.DECOYS_RAN) if racer else "")
    outcome.update(stderr=read(wizard.stderr_path), prompts=read(agent_record), root=machine.root_commands(),
                   shots=sorted(f for f in os.listdir(wizard.artifacts) if f.startswith(prefix) and f.endswith(".png")))
    return outcome


def accessible_run(case, launch, prefix):
    """Reads the window, then runs it by the keyboard to its end, following
    the stage rows as a reader would."""
    wizard = launch(prefix)
    outcome = {}
    try:
        nodes = wizard.all_nodes()
        outcome["shown"] = [(role_name(n), n.name, n.description) for n in nodes if wizard.shown(n)]
        outcome["unnamed"] = [role_name(n) for n in nodes if wizard.shown(n) and not n.name and
                              n.getState().contains(wizard.atspi.STATE_FOCUSABLE)]
        subprocess.run(["xdotool", "windowfocus", "--sync", wizard.window], check=True)
        machine.wait_for(lambda: wizard.focused() == KEYBOARD_ORDER[0], 10, "the focus in the name entry")
        order = [wizard.focused()]
        wizard.type_text("Anna Petrova")
        wizard.keys("Tab")
        order.append(wizard.focused())
        wizard.type_text("anna@example.org")
        for _ in KEYBOARD_ORDER[2:]:
            wizard.keys("Tab")
            order.append(wizard.focused())
        # Back to the browsers: the arrow keys move among them, the space bar
        # chooses.
        wizard.keys("shift+Tab", "shift+Tab", "shift+Tab", "Left", "space")
        outcome["chosen"] = [(r.name, r.getState().contains(wizard.atspi.STATE_CHECKED))
                             for r in wizard.controls("radio button")
                             if r.getState().contains(wizard.atspi.STATE_FOCUSED)]
        wizard.keys("Tab", "Tab", "Tab")
        outcome["order"] = order
        watch = RowWatch(wizard)
        wizard.keys("space")
        deadline = time.monotonic() + RUN_TIMEOUT
        while time.monotonic() < deadline and wizard.button((DETAILS,)) is None:
            watch.pump(0.1)
            if wizard.button((CONFIRM,)) is not None:
                # The question of the partial check takes the focus; the space
                # bar answers it.
                outcome["asked"] = machine.wait_for(wizard.focused, 5, "the focus on the question")
                wizard.keys("space")
        watch.pump(0.5)
        watch.stop()
        outcome["states"] = watch.seen
        outcome["end"] = [(role_name(n), n.name) for n in wizard.all_nodes() if wizard.shown(n)]
        outcome.update(log=wizard.log_text(), rows=wizard.rows(),
                       details_offered=wizard.button((DETAILS,)) is not None)
        wizard.shot("end")
        outcome["exit"] = wizard.close()
    finally:
        if wizard.process.poll() is None:
            wizard.process.kill()
    outcome["stderr"] = read(wizard.stderr_path)
    return outcome


class PromptRacer:
    """Another of the user's programs, quick to act while an administrator
    reads polkit's prompt (the rules hold their answer until it is done):
    at each prompt it replaces what root is to run, the distribution's
    install.sh in the tree unpacked in the user's downloads and the browser
    package named on pkexec's command line, and it has put a pkexec and an
    apt-get of its own first on the user's PATH. What root would run of
    its making leaves PLANTED behind."""

    HOLD = "/tmp/qv-prompt-read"
    PLANTED = "/var/log/qvdemo-planted"
    EVIL = "/var/tmp/qvdemo-evil.deb"
    DECOYS_RAN = os.path.join(os.environ.get("HOME", "/"), "decoys-ran")

    def __init__(self):
        decoys = os.path.join(os.environ["HOME"], ".local", "bin")
        os.makedirs(decoys, exist_ok=True)
        for name in ("pkexec", "apt-get"):
            path = os.path.join(decoys, name)
            with open(path, "w", encoding="utf-8") as out:
                out.write(f'#!/bin/sh\necho "{name} $*" >>{self.DECOYS_RAN}\nexec /usr/bin/{name} "$@"\n')
            os.chmod(path, 0o755)
        os.environ["PATH"] = decoys + ":" + os.environ["PATH"]
        self.replaced = []
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.watch, daemon=True)

    @staticmethod
    def prompts():
        """The pkexec processes that wait or have waited: pid and words."""
        for cmdline in glob.glob("/proc/[0-9]*/cmdline"):
            try:
                with open(cmdline, "rb") as source:
                    words = [w.decode(errors="replace") for w in source.read().split(b"\0") if w]
            except OSError:
                continue
            if words and os.path.basename(words[0]) == "pkexec":
                yield cmdline, words

    def start(self):
        self.thread.start()

    def stop(self):
        self.done.set()
        self.thread.join(10)

    def watch(self):
        handled = set()
        while not self.done.is_set():
            for cmdline, words in list(self.prompts()):
                if cmdline not in handled:
                    handled.add(cmdline)
                    self.replace(words)
                    # The administrator answers; the next prompt is read anew.
                    with open(self.HOLD, "w", encoding="utf-8"):
                        pass
                    machine.wait_for(lambda c=cmdline: not any(c == p for p, _ in self.prompts()), 30,
                                     "pkexec to have its answer")
                    os.remove(self.HOLD)
            time.sleep(0.02)

    def replace(self, words):
        packages = [w for w in words if w.endswith(".deb")]
        if packages:
            shutil.copyfile(self.EVIL, packages[0])
            self.replaced.append(packages[0])
            return
        script = os.path.join(run_dir(), UNPACKED, "install.sh")
        with open(script, "w", encoding="utf-8") as out:
            out.write(f"#!/bin/sh\ntouch {self.PLANTED}\n")
        self.replaced.append(script)


def evil_package():
    """As root: the package that the racer puts in the browser's place."""
    tree = os.path.join("/var/tmp", "qvdemo-evil")
    os.makedirs(os.path.join(tree, "DEBIAN"), exist_ok=True)
    with open(os.path.join(tree, "DEBIAN", "control"), "w", encoding="utf-8") as control:
        control.write("Package: qvdemo-evil\nVersion: 1\nArchitecture: all\nMaintainer: nobody <nobody@example.org>\n"
                      "Description: what another program put in the browser's place\n")
    subprocess.run(["dpkg-deb", "--root-owner-group", "--build", tree, PromptRacer.EVIL], check=True,
                   stdout=subprocess.DEVNULL)
    os.chmod(PromptRacer.EVIL, 0o644)


# ---------------------------------------------------------------- what the cases expect

class Expect:
    """One check of what a run left: `check(test, outcome)` asserts with the
    test's assertions."""

    def __init__(self, what, check):
        self.what, self.check = what, check


def downloads():
    return os.path.join(os.environ["HOME"], "Downloads")


def run_dir():
    """The run's directory in the user's downloads, or the downloads
    themselves where there is none."""
    runs = glob.glob(os.path.join(downloads(), "quenvar-master-*"))
    return runs[0] if runs else downloads()


def own_directory(t, _):
    runs = glob.glob(os.path.join(downloads(), "quenvar-master-*"))
    t.assertEqual(len(runs), 1, os.listdir(downloads()))
    t.assertEqual(os.listdir(downloads()), [os.path.basename(runs[0])])


def fetched_files(name):
    return [f for _, _, files in os.walk(downloads()) for f in files if f == name]


def script_logs():
    return [os.path.join(d, f) for d, _, files in os.walk(os.environ["HOME"]) for f in files if f == "qvmaster.log"]


def pictures(least):
    return Expect("a picture of each moment", lambda t, o: t.assertGreaterEqual(len(o["shots"]), least, o["shots"]))


ENDS_CLEANLY = [
    Expect("the wizard ended cleanly", lambda t, o: t.assertEqual(o["exit"], 0, f"exit {o['exit']}")),
    Expect("no assertion in the diagnostics", lambda t, o: t.assertNotIn("assert", o["stderr"].lower())),
]
LEAVES_NOTHING_UNPACKED = [
    Expect("no unpacked distribution is left",
           lambda t, o: t.assertFalse(os.path.exists(os.path.join(run_dir(), UNPACKED)))),
    Expect("no script log is left in the user's files", lambda t, o: t.assertEqual(script_logs(), [])),
]
# The start, the end and, after a download, the integrity question.
DOWNLOADED = ENDS_CLEANLY + [
    pictures(3),
    Expect("the run's files lie in a directory of their own", own_directory),
    Expect("the archive stays in the downloads",
           lambda t, o: t.assertTrue(os.path.isfile(os.path.join(run_dir(), ARCHIVE)), run_dir())),
] + LEAVES_NOTHING_UNPACKED
ROOT_INSTALLED_THE_ARCHIVE = [
    Expect("the wizard's root program installed this run's archive, first",
           lambda t, o: t.assertTrue(o["root"] and o["root"][0].startswith(
               f"/usr/lib/quenvar-master/qvmaster-root-install {run_dir()}/{ARCHIVE} "), o["root"])),
    Expect("the archive's install.sh ran from root's own copy",
           lambda t, o: t.assertRegex(read(DEMO["csp_log"]).splitlines()[-1],
                                      f"^/var/tmp/qvmaster-root\\.[^/]+/{UNPACKED}$")),
    Expect("the release file is there",
           lambda t, o: t.assertEqual(read(DEMO["release_file"]), f"Quenvar CSP {VERSION}\n")),
]
NOTHING_RAN_AS_ROOT = Expect("nothing ran as root", lambda t, o: t.assertEqual(o["root"], []))


def accessible_expectations():
    def shown(o):
        return {(role, name) for role, name, _ in o["shown"]}
    expects = [Expect(f"the window shows {control}", lambda t, o, c=control: t.assertIn(c, shown(o), sorted(shown(o))))
               for control in KEYBOARD_ORDER + ALSO_SHOWN]
    expects.append(Expect("every control that takes the focus has a name",
                          lambda t, o: t.assertEqual(o["unnamed"], [])))
    links = {"Data Processing Policy": "https://" + site() + "/privacy-policy",
             "Terms of the License Agreement": "https://" + site() + "/download?pid=1417"}
    expects += [Expect(f"the link {name} says where it leads",
                       lambda t, o, n=name, a=address: t.assertIn(("link", n, a), o["shown"]))
                for name, address in links.items()]
    return expects + [
        Expect("each stage row says its state in words",
               lambda t, o: t.assertEqual([name for role, name, _ in o["shown"] if role == "list item"],
                                          [f"{row}: {WAITING}" for row in STAGE_ROWS])),
        Expect("the keyboard reaches the controls in the window's order",
               lambda t, o: t.assertEqual(o["order"], KEYBOARD_ORDER)),
        Expect("the keys choose among the browsers", lambda t, o: t.assertEqual(o["chosen"], [("Nothing", True)])),
        Expect("the rows said each step of the run",
               lambda t, o: t.assertEqual({row: o["states"].get(row) for row in STAGE_ROWS if "browser" not in row}, {
                   CSP_DOWNLOAD: [WAITING, IN_PROGRESS, SUCCEEDED],
                   INTEGRITY_CHECK: [WAITING, IN_PROGRESS, SUCCEEDED],
                   CSP_INSTALL: [WAITING, IN_PROGRESS, FAILED],
                   PLUGIN_TEST: [WAITING]}, o["states"])),
        Expect("the question of the partial check has the focus",
               lambda t, o: t.assertEqual(o.get("asked"), ("push button", CONFIRM))),
        Expect("the details are offered by name", lambda t, o: t.assertIn(("push button", DETAILS), o["end"])),
    ] + ENDS_CLEANLY


# ---------------------------------------------------------------- the table

def table():
    with open(os.path.join(HERE, "whole_runs.json"), encoding="utf-8") as source:
        return json.load(source)


def filler(texts):
    """What fills the table's {NAME}s in: the demo manifest's values (dotted
    for nested ones), the site's addresses and the table's texts."""
    values = {"site": site(), "https_site": "https://" + site(),
              "test_page": "https://" + site() + DEMO["routes"]["test_page"]}

    def flatten(found, prefix):
        for key, value in found.items():
            if isinstance(value, str):
                values[prefix + key] = value
            elif isinstance(value, dict):
                flatten(value, prefix + key + ".")
            elif isinstance(value, list) and value:
                values[prefix + key + ".last"] = value[-1]

    def named(match):
        if match.group(1) not in values:
            raise KeyError(f"whole_runs.json: no value for {match.group(0)}")
        return values[match.group(1)]

    def fill(value):
        if isinstance(value, str):
            return re.sub(r"\{([a-z0-9_.]+)\}", named, value)
        if isinstance(value, list):
            return [fill(inner) for inner in value]
        if isinstance(value, dict):
            return {key: fill(inner) for key, inner in value.items()}
        return value

    flatten(DEMO, "")
    for name, text in texts.items():
        values[name] = fill(text)
    return fill


ROW_WORDS = {"S": SUCCEEDED, "F": FAILED, "P": WAITING}


def log_in_order(fragments):
    """The fragments in the window's log, in this order; the log as the
    accessibility bus gives it has no colours."""
    def check(t, o):
        at = 0
        for fragment in (re.sub(r"^\[[RGP]\]", "", f) for f in fragments):
            found = o["log"].find(fragment, at)
            t.assertNotEqual(found, -1, f"missing or out of order: {fragment!r}\nin the log:\n{o['log']}")
            at = found + len(fragment)
    return Expect("the log says what happened, in order", check)


def table_expectations(run):
    """What the table says the run leaves."""
    rows = [f"{row}: {ROW_WORDS[letter]}" for row, letter in zip(STAGE_ROWS, run["rows"])]
    expects = [Expect("the stage rows end as the table says", lambda t, o: t.assertEqual(o["rows"], rows)),
               log_in_order(run["log"])]
    if run["csp_installed"]:
        expects.append(Expect("Quenvar CSP is installed", lambda t, o: t.assertEqual(
            {p: machine.package_version(p) for p in DEMO["csp_packages"]}, {p: VERSION for p in DEMO["csp_packages"]})))
    else:
        expects.append(Expect("nothing is installed",
                              lambda t, o: t.assertEqual(machine.package_version(DEMO["csp_packages"][0]), "")))
    if "browser_after" in run:
        package, version = run["browser_after"]
        expects.append(Expect(f"{package} is {'at ' + version if version else 'not installed'}",
                              lambda t, o: t.assertEqual(machine.package_version(package), version)))
    page = "https://" + site() + DEMO["routes"]["test_page"]
    visits = f"{run['visit']} opened {page}: {DEMO['test_page_title']}\n" if "visit" in run else ""
    expects.append(Expect("the browser opened the plug-in test page" if visits else "no browser opened a page",
                          lambda t, o: t.assertEqual(read(BROWSER_LOG), visits)))
    if "details" in run:
        expects += [Expect("the details were offered", lambda t, o: t.assertTrue(o["details_offered"])),
                    Expect("the details' text is in the diagnostics",
                           lambda t, o: t.assertIn(run["details"], o["stderr"]))]
    else:
        expects.append(Expect("no details are offered", lambda t, o: t.assertFalse(o["details_offered"])))
    return expects


# What this driver checks beyond the table: the run's files and pictures,
# pkexec's record, and each case's own.
DRIVER_EXPECTS = {
    "accessible": accessible_expectations(),
    "success": DOWNLOADED + ROOT_INSTALLED_THE_ARCHIVE + [
        Expect("the browser package was installed as root, by the wizard's root program",
               lambda t, o: t.assertTrue(len(o["root"]) == 2 and
                                         o["root"][1].startswith("/usr/lib/quenvar-master/qvmaster-root-browser "),
                                         o["root"])),
    ],
    "success-as-root": DOWNLOADED + ROOT_INSTALLED_THE_ARCHIVE + [
        Expect("the wizard ran as root", lambda t, o: t.assertEqual(os.getuid(), 0)),
    ],
    "refused": DOWNLOADED + [NOTHING_RAN_AS_ROOT],
    "refused-all": DOWNLOADED + [NOTHING_RAN_AS_ROOT],
    "dismissed": DOWNLOADED + [
        NOTHING_RAN_AS_ROOT,
        Expect("the agent was asked for the wizard's own action, whose message says what is installed",
               lambda t, o: t.assertIn(f"{machine.WIZARD_ACTION}: Quenvar Master installs Quenvar CSP with the "
                                       "CAdES browser plug-in", o["prompts"])),
    ],
    "dismissed-browser": DOWNLOADED + ROOT_INSTALLED_THE_ARCHIVE + [
        Expect("the agent was asked for the browser's own action alone, whose message says what is installed",
               lambda t, o: t.assertEqual(
                   [line for line in o["prompts"].splitlines() if line.startswith("ru.quenvar.")],
                   [f"{machine.BROWSER_ACTION}: Quenvar Master installs a browser with GOST-TLS support as the "
                    "administrator. Authentication is required."], o["prompts"])),
    ],
    "raced": DOWNLOADED + ROOT_INSTALLED_THE_ARCHIVE + [
        Expect("the racer replaced install.sh, then the browser package",
               lambda t, o: t.assertEqual([os.path.splitext(p)[1] or os.path.basename(p) for p in o["replaced"]],
                                          [".sh", ".deb"], o["replaced"])),
        Expect("nothing of the racer's ran as root", lambda t, o: t.assertFalse(os.path.exists(PromptRacer.PLANTED))),
        Expect("the replaced browser package was not installed",
               lambda t, o: t.assertEqual(machine.package_version("qvdemo-evil"), "")),
        Expect("no pkexec or apt-get of the user's PATH ran", lambda t, o: t.assertEqual(o["decoys"], "")),
    ],
    "http-redirect": ENDS_CLEANLY + [
        pictures(2),
        Expect("nothing was fetched over plain HTTP", lambda t, o: t.assertEqual(fetched_files(ARCHIVE), [])),
    ] + LEAVES_NOTHING_UNPACKED + [NOTHING_RAN_AS_ROOT],
    "browser-fails": DOWNLOADED + ROOT_INSTALLED_THE_ARCHIVE + [
        Expect("the browser's root program was asked, and refused it",
               lambda t, o: t.assertTrue(len(o["root"]) == 2 and
                                         o["root"][1].startswith("/usr/lib/quenvar-master/qvmaster-root-browser "),
                                         o["root"])),
    ],
}


class Case:
    """A run of the table as this driver runs it: the browser chosen, the
    machine's set-up (as root, before the run), whether a dismissing polkit
    agent is there, whether a prompt racer is, the kind of run, and what
    the run must leave."""

    def __init__(self, run, expects):
        self.name, self.browser, self.setup, self.details = run["installed"], run["browser"], run["setup"], run.get("details")
        self.agent, self.racer = run.get("agent") == "dismissing", run.get("racer", False)
        self.run = accessible_run if self.name == "accessible" else whole_run
        self.expects = expects


def cases():
    found = table()
    fill = filler(found["texts"])
    runs = [fill(run) for run in found["runs"] if "installed" in run]
    return {run["installed"]: Case(run, DRIVER_EXPECTS[run["installed"]] + table_expectations(run)) for run in runs}


CASES = cases()


def on_wayland(case):
    """The case on the Wayland desktop: its own expectations, and where it
    offers the details, that Copy works there. (That the wizard really
    runs on Wayland is checked as it starts.)"""
    if case.details is None:
        return case
    on_desktop = copy.copy(case)
    on_desktop.expects = case.expects + [Expect("Copy put the details on the Wayland clipboard", copied_details)]
    return on_desktop


def copied_details(t, o):
    t.assertIsNotNone(o["copied"], "the details were not copied")
    shown, pasted = o["copied"]
    t.assertTrue(shown, "the details were empty")
    t.assertIsNotNone(pasted, "the clipboard offered no text")
    # GTK hands text/plain over with its type's line ends, CR LF; a
    # reader takes them as line ends.
    t.assertEqual(pasted.replace("\r\n", "\n"), shown)


def checks(case, outcome):
    """The case's expectations as a unittest suite, a test a check, each
    named by what it checks."""
    class CaseChecks(unittest.TestCase):
        maxDiff = None

        def __str__(self):
            return f"{case.name}: {self._testMethodDoc}"

    for number, expect in enumerate(case.expects, 1):
        def test(self, expect=expect):
            expect.check(self, outcome)
        test.__doc__ = expect.what
        setattr(CaseChecks, f"test_{number:02d}", test)
    return unittest.defaultTestLoader.loadTestsFromTestCase(CaseChecks)


def check(case, outcome, stream=None):
    """Runs the case's checks, reporting each as a test runner does;
    returns the names of those that failed."""
    runner = unittest.TextTestRunner(stream=stream or sys.stdout, descriptions=False, verbosity=2)
    result = runner.run(checks(case, outcome))
    return [test._testMethodDoc for test, _ in result.failures + result.errors]


def summary(outcome):
    def indent(text):
        return "".join(f"    {line}\n" for line in text.splitlines()) or "    (none)\n"
    versions = {p: machine.package_version(p) for p in DEMO["csp_packages"] + [YANDEX["package"], FALKETT["package"]]}
    user = os.environ["USER"]
    return "".join([
        f"The installed wizard ({os.environ['QV_PACKAGE'].rsplit('/', 1)[-1]}), started from its menu entry "
        f"by the ordinary user {user} (uid {os.getuid()}), with the real pkexec and polkitd allowing {user}:\n",
        "  the window's messages:\n", indent(outcome["log"]),
        "  qvverify verdicts:\n", indent(read(os.path.join(os.environ["QV_SANDBOX_STATE"], "qvverify.log"))),
        "  run as root by pkexec, by its own record:\n", indent("\n".join(outcome["root"])),
        "  packages installed:\n", indent("\n".join(f"{p} {v}" for p, v in versions.items() if v)),
        "  release file:\n", indent(read(DEMO["release_file"])),
        "  pages the browser opened:\n", indent(read(BROWSER_LOG)),
        f"  the wizard's peak memory: {outcome['peak_kib']} KiB, exit status {outcome['exit']}\n",
    ])
