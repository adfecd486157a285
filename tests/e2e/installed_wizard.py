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

The case `accessible` reads the window as a screen reader does, through
the accessibility bus: every control's name and role, each stage row's
state in words through a run, and the order in which the keyboard reaches
the controls. That run is driven by the keyboard alone, once the window has
the focus as a window manager gives it.

The run is driven from outside with real mouse and keyboard input (xdotool,
through XTest); the accessibility bus tells where the controls are and
whether a control is enabled, as a person sees it. In the prepare phase
(root) it installs the package QV_PACKAGE, unless QV_PACKAGE is empty and
the system has it already, and sets the machine up for CASE.
"""
import glob
import json
import os
import re
import shlex
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SANDBOX = os.path.join(HERE, "..", "sandbox")
DESKTOP_ENTRY = "/usr/share/applications/ru.quenvar.QuenvarMaster.desktop"
VERSION = "5.0.13000"
ARCHIVE = f"qvcsp-{VERSION}-linux-amd64.tgz"
CSP_PACKAGES = ["lsb-qvcsp-base", "qvcsp-rdr-gui-gtk", "qvcsp-qvtools-gtk", "lsb-qvcsp-ca-certs", "qvcsp-rdr-pcsc",
                "qvcsp-rdr-esmart", "qvcsp-rdr-rutoken", "qvcsp-rdr-jacarta", "qvcsp-pki-cades", "qvcsp-pki-plugin"]
CONFIRM = "I have verified downloaded distribution integrity"
DETAILS = "Show installation details"
START = ("Start installation", "Reinstall")
RUN_TIMEOUT = 180


def log(text):
    print(text, flush=True)


# ---------------------------------------------------------------- the machine

def polkit_rules(command, result, otherwise="YES"):
    """polkit's answer to pkexec: `result` for the command lines containing
    `command`, `otherwise` for the rest; with no command, `result` for every
    command. The sandbox's rules file says which form its polkit reads:
    JavaScript rules, or a .pkla file (polkit 0.105), which cannot tell
    commands apart."""
    path = os.environ["QV_POLKIT_RULES"]
    if path.endswith(".pkla"):
        if command is not None:
            raise ValueError(f"a .pkla file cannot answer for the commands containing {command!r} alone")
        answer = result.lower()
        text = ("[Quenvar Master sandbox]\n"
                f"Identity=unix-user:{os.environ['QV_USER']}\n"
                "Action=org.freedesktop.policykit.exec\n"
                f"ResultAny={answer}\nResultInactive={answer}\nResultActive={answer}\n")
    elif command is None:
        text = ('polkit.addRule(function(action, subject) {\n'
                f'  if (action.id == "org.freedesktop.policykit.exec") return polkit.Result.{result};\n'
                '});\n')
    else:
        text = ('polkit.addRule(function(action, subject) {\n'
                '  if (action.id != "org.freedesktop.policykit.exec") return polkit.Result.NOT_HANDLED;\n'
                f'  return action.lookup("command_line").indexOf("{command}") >= 0\n'
                f'      ? polkit.Result.{result} : polkit.Result.{otherwise};\n'
                '});\n')
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


def route(path, answer):
    """Answers one of the wizard's addresses as the service's route says."""
    routes_file = os.environ["QV_SERVICE_ROUTES"]
    with open(routes_file, encoding="utf-8") as source:
        routes = json.load(source)
    routes[path] = answer
    with open(routes_file, "w", encoding="utf-8") as out:
        json.dump(routes, out)


def package_version(name):
    query = subprocess.run(["dpkg-query", "-W", "-f=${Status} ${Version}", name], capture_output=True, text=True)
    prefix = "install ok installed "
    return query.stdout[len(prefix):] if query.returncode == 0 and query.stdout.startswith(prefix) else ""


def root_commands():
    """What pkexec ran as root, by its own account in the system log."""
    commands = []
    with open(os.environ["QV_SYSLOG"], encoding="utf-8", errors="replace") as record:
        for line in record:
            found = re.search(r"pkexec\[\d+\]: [^:]*: Executing command .*\[COMMAND=(.*)\]$", line.rstrip("\n"))
            if found:
                commands.append(found.group(1))
    return commands


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as source:
            return source.read()
    except OSError:
        return ""


# ---------------------------------------------------------------- the window

# Roles by the names that Debian 11's and 12's accessibility bus gives them:
# at-spi2-core 2.53 and later (Debian 13's) call the push button "button".
ROLE_NAMES = {"button": "push button"}


def role_name(node):
    name = node.getRoleName()
    return ROLE_NAMES.get(name, name)


class Wizard:
    """The installed wizard, started as its desktop entry starts it."""

    def __init__(self, artifacts, prefix):
        import pyatspi  # only the user's phase has an accessibility bus
        self.atspi = pyatspi
        self.artifacts = artifacts
        self.prefix = prefix
        self.shots = 0
        self.stderr_path = os.path.join(artifacts, prefix + "stderr.log")
        entry = read(DESKTOP_ENTRY)
        command = shlex.split(re.search(r"^Exec=(.*)$", entry, re.M).group(1))
        env = dict(os.environ)
        env.pop("NO_AT_BRIDGE", None)
        # A menu starts programs in the user's home.
        with open(self.stderr_path, "w", encoding="utf-8") as stderr:
            self.process = subprocess.Popen(command, cwd=os.environ["HOME"], env=env, stdin=subprocess.DEVNULL,
                                            stdout=stderr, stderr=stderr)
        self.frame = self.wait_for(self.find_frame, 30, "the wizard's window")
        self.window = subprocess.run(["xdotool", "search", "--all", "--sync", "--onlyvisible", "--pid", str(self.process.pid),
                                      "--name", "^Quenvar Master$"], capture_output=True, text=True,
                                     timeout=30).stdout.split()[0]

    @staticmethod
    def wait_for(condition, seconds, what):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            found = condition()
            if found:
                return found
            time.sleep(0.2)
        raise TimeoutError(f"waited {seconds} s for {what}")

    def find_frame(self):
        for app in self.atspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == self.process.pid:
                for child in app:
                    if child is not None and role_name(child) == "frame":
                        return child
        return None

    def controls(self, role):
        return [node for node in self.all_nodes() if role_name(node) == role]

    def button(self, names):
        for button in self.controls("push button"):
            if button.name in names and self.shown(button):
                return button
        return None

    def shown(self, control):
        return control.getState().contains(self.atspi.STATE_SHOWING)

    def enabled(self, control):
        return control.getState().contains(self.atspi.STATE_SENSITIVE)

    def click(self, control):
        box = control.queryComponent().getExtents(self.atspi.DESKTOP_COORDS)
        target = (str(box.x + box.width // 2), str(box.y + box.height // 2))
        # xdotool waits for a move to happen, some 15 s for none: a button
        # where the last one was (the details after the question) is
        # clicked where the pointer is.
        where = dict(line.split("=", 1) for line in subprocess.run(
            ["xdotool", "getmouselocation", "--shell"], capture_output=True, text=True, check=True).stdout.split())
        move = [] if (where["X"], where["Y"]) == target else ["mousemove", "--sync", *target]
        subprocess.run(["xdotool", *move, "click", "1"], check=True)
        time.sleep(0.2)

    def type_into(self, control, text):
        self.click(control)
        self.type_text(text)

    def focused(self):
        found = [c for c in self.all_nodes() if c.getState().contains(self.atspi.STATE_FOCUSED)]
        return (role_name(found[0]), found[0].name) if found else None

    def all_nodes(self):
        nodes = []

        def walk(node):
            for child in node:
                if child is not None:
                    nodes.append(child)
                    walk(child)
        walk(self.frame)
        return nodes

    def type_text(self, text):
        subprocess.run(["xdotool", "type", "--delay", "15", text], check=True)

    def keys(self, *keys):
        for key in keys:
            subprocess.run(["xdotool", "key", key], check=True)
            time.sleep(0.2)

    def log_text(self):
        texts = [t for t in self.controls("text") if not t.getState().contains(self.atspi.STATE_EDITABLE)]
        return texts[-1].queryText().getText(0, -1) if texts else ""

    def shot(self, moment, window=None):
        self.shots += 1
        path = os.path.join(self.artifacts, f"{self.prefix}{self.shots}-{moment}.png")
        subprocess.run(["import", "-window", window or self.window, path], check=True)
        return path

    def start(self, name, email, browser):
        entries = [t for t in self.controls("text") if t.getState().contains(self.atspi.STATE_EDITABLE)]
        self.type_into(entries[0], name)
        self.type_into(entries[1], email)
        self.click(next(r for r in self.controls("radio button") if r.name == browser))
        start = self.wait_for(lambda: (lambda b: b if b is not None and self.enabled(b) else None)(self.button(START)),
                              10, "the start button to be enabled")
        self.shot("start")
        before = self.log_text()
        self.click(start)
        # A run that fails at once may offer the start button again before
        # it is seen taken away; its messages tell that it ran.
        self.wait_for(lambda: not self.enabled(self.button(START)) or self.log_text() != before, 10,
                      "the run to start")

    def run_to_end(self):
        """Confirms the partial integrity check when asked; returns when the
        start button is offered again."""
        deadline = time.monotonic() + RUN_TIMEOUT
        while time.monotonic() < deadline:
            confirm = self.button((CONFIRM,))
            if confirm is not None:
                self.shot("confirmation")
                self.click(confirm)
                continue
            if self.enabled(self.button(START)):
                self.shot("end")
                return
            time.sleep(0.3)
        raise TimeoutError("the run did not end in time")

    def open_details(self):
        """Opens the installation details, photographs them and closes them."""
        self.click(self.button((DETAILS,)))
        dialog = self.wait_for(lambda: subprocess.run(
            ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.process.pid), "--name", "^Installation details$"],
            capture_output=True, text=True).stdout.split(), 10, "the details dialog")[0]
        time.sleep(0.5)
        path = self.shot("details", dialog)
        subprocess.run(["xdotool", "windowfocus", "--sync", dialog, "key", "Escape"], check=True)
        return path

    def peak_memory_kib(self):
        found = re.search(r"VmHWM:\s+(\d+)", read(f"/proc/{self.process.pid}/status"))
        return int(found.group(1)) if found else 0

    def close(self):
        """Closes the window as a window manager does, and waits for the
        wizard to end; returns its exit status."""
        from Xlib import X, display, protocol
        screen = display.Display()
        window = screen.create_resource_object("window", int(self.window))
        message = protocol.event.ClientMessage(
            window=window, client_type=screen.intern_atom("WM_PROTOCOLS"),
            data=(32, [screen.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        window.send_event(message, event_mask=X.NoEventMask)
        screen.flush()
        return self.process.wait(timeout=60)


class DismissingAgent:
    """A polkit agent for the wizard whose user dismisses the prompt."""

    def __init__(self, pid, record):
        self.process = subprocess.Popen([os.path.join(SANDBOX, "polkit", "dismissing_agent.py"), str(pid), record],
                                        stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "registered":
            raise RuntimeError("the polkit agent did not register")

    def stop(self):
        self.process.terminate()
        self.process.wait()


# ---------------------------------------------------------------- the runs

class Case:
    def __init__(self, name, browser, prepare=None, agent=False):
        self.name, self.browser, self.prepare, self.agent = name, browser, prepare, agent


CASES = {c.name: c for c in [
    Case("accessible", "Nothing", lambda: polkit_rules("install.sh", "NO")),
    Case("success", "Yandex Browser"),
    Case("refused", "Yandex Browser", lambda: polkit_rules("install.sh", "NO")),
    # Every command refused: the refusal that a .pkla file can express.
    Case("refused-all", "Yandex Browser", lambda: polkit_rules(None, "NO")),
    Case("dismissed", "Yandex Browser", lambda: polkit_rules("install.sh", "AUTH_ADMIN"), agent=True),
    # The archive's address redirects to plain HTTP: refused whatever the
    # system's libcurl offers to limit the protocols (Debian 11's lacks the
    # newer way).
    Case("http-redirect", "Yandex Browser",
         lambda: route("/demo/" + ARCHIVE, {"path": "/files/", "query": {
             "redirect": "http://%s/demo/%s" % (os.environ["QV_HOST_SITE"], ARCHIVE)}})),
    Case("browser-fails", "Falkett",
         lambda: route("/get/falkett/linux/amd64/deb",
                       {"path": "/files/", "query": {"disposition": "attachment; filename=falkett.deb"}})),
]}


def prepare(case):
    """As root, before the user's session: the package QV_PACKAGE (where the
    system has not had it installed already), and the machine as the case
    needs it."""
    if os.environ.get("QV_PACKAGE"):
        subprocess.run(["dpkg", "-i", os.environ["QV_PACKAGE"]], check=True, stdout=subprocess.DEVNULL)
    elif not package_version("quenvar-master"):
        raise RuntimeError("QV_PACKAGE names no package and quenvar-master is not installed")
    if case.prepare:
        case.prepare()


# What a reader meets on the window, in the order the keyboard reaches it
# from the name entry on, and what else it shows.
SITE = "https://" + os.environ.get("QV_HOST_SITE", "")
KEYBOARD_ORDER = [
    ("text", "Name"), ("text", "Email"), ("link", "See which web-resources require GOST-TLS"),
    ("radio button", "Yandex Browser"), ("link", "Data Processing Policy"),
    ("link", "Terms of the License Agreement"), ("push button", "Start installation"),
]
ALSO_SHOWN = [("radio button", "Nothing"), ("radio button", "Falkett"), ("list", "Installation steps"),
              ("progress bar", "Progress"), ("text", "Messages")]
LINKS = {"Data Processing Policy": SITE + "/privacy-policy",
         "Terms of the License Agreement": SITE + "/download?pid=1417"}
STAGE_ROWS = ["Download Quenvar CSP", "Integrity check", "Quenvar CSP + CAdES installation", "Download browser",
              "Install browser", "CAdES plug-in test"]


class RowWatch:
    """What a screen reader hears of the stage rows: each change of a row's
    name, as the accessibility bus announces it."""

    def __init__(self, wizard):
        from gi.repository import GLib
        self.context = GLib.MainContext.default()
        self.atspi = wizard.atspi
        self.seen = {}
        self.atspi.Registry.registerEventListener(self.on_name, "object:property-change:accessible-name")

    def on_name(self, event):
        name = event.any_data if isinstance(event.any_data, str) else ""
        row, _, state = name.rpartition(": ")
        if row in STAGE_ROWS:
            states = self.seen.setdefault(row, [])
            if not states or states[-1] != state:
                states.append(state)

    def pump(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if not self.context.iteration(False):
                time.sleep(0.01)

    def stop(self):
        self.atspi.Registry.deregisterEventListener(self.on_name, "object:property-change:accessible-name")


def accessible_run(artifacts, prefix):
    """Reads the window, then runs it by the keyboard to its end, following
    the stage rows as a reader would."""
    wizard = Wizard(artifacts, prefix)
    outcome = {}
    try:
        nodes = wizard.all_nodes()
        outcome["shown"] = [(role_name(n), n.name, n.description) for n in nodes if wizard.shown(n)]
        outcome["unnamed"] = [role_name(n) for n in nodes if wizard.shown(n) and not n.name and
                              n.getState().contains(wizard.atspi.STATE_FOCUSABLE)]
        subprocess.run(["xdotool", "windowfocus", "--sync", wizard.window], check=True)
        wizard.wait_for(lambda: wizard.focused() == KEYBOARD_ORDER[0], 10, "the focus in the name entry")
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
                outcome["asked"] = wizard.wait_for(wizard.focused, 5, "the focus on the question")
                wizard.keys("space")
        watch.pump(0.5)
        watch.stop()
        outcome["states"] = watch.seen
        outcome["end"] = [(role_name(n), n.name) for n in wizard.all_nodes() if wizard.shown(n)]
        wizard.shot("end")
        outcome["exit"] = wizard.close()
    finally:
        if wizard.process.poll() is None:
            wizard.process.kill()
    outcome["stderr"] = read(wizard.stderr_path)
    return outcome


def check_accessible(outcome):
    checks = Checks()
    expect = checks.expect
    shown = {(role, name) for role, name, _ in outcome["shown"]}
    for control in KEYBOARD_ORDER + ALSO_SHOWN:
        expect(f"the window shows {control}", control in shown, sorted(shown))
    expect("every control that takes the focus has a name", not outcome["unnamed"], outcome["unnamed"])
    for name, address in LINKS.items():
        expect(f"the link {name} says where it leads", ("link", name, address) in outcome["shown"], outcome["shown"])
    rows = [name for role, name, _ in outcome["shown"] if role == "list item"]
    expect("each stage row says its state in words", rows == [f"{row}: waiting" for row in STAGE_ROWS], rows)
    expect("the keyboard reaches the controls in the window's order", outcome["order"] == KEYBOARD_ORDER,
           outcome["order"])
    expect("the keys choose among the browsers", outcome["chosen"] == [("Nothing", True)],
           outcome["chosen"])
    states = outcome["states"]
    shown_rows = {row: states.get(row) for row in STAGE_ROWS if "browser" not in row}
    expect("the rows said each step of the run", shown_rows == {
        "Download Quenvar CSP": ["waiting", "in progress", "succeeded"],
        "Integrity check": ["waiting", "in progress", "succeeded"],
        "Quenvar CSP + CAdES installation": ["waiting", "in progress", "failed"],
        "CAdES plug-in test": ["waiting"]}, states)
    expect("the question of the partial check has the focus", outcome.get("asked") == ("push button", CONFIRM),
           outcome.get("asked"))
    expect("the details are offered by name", ("push button", DETAILS) in outcome["end"], outcome["end"])
    expect("the wizard ended cleanly", outcome["exit"] == 0, f"exit {outcome['exit']}")
    expect("no assertion in the diagnostics", "assert" not in outcome["stderr"].lower(), outcome["stderr"])
    log(f"{checks.passed} passed, {checks.failed} failed")
    return checks.failed == 0


def whole_run(case, artifacts, prefix):
    """One run from the start button to its end; returns what it left."""
    wizard = Wizard(artifacts, prefix)
    agent_record = os.path.join(os.environ["HOME"], "agent.log")
    agent = DismissingAgent(wizard.process.pid, agent_record) if case.agent else None
    try:
        wizard.start("Anna Petrova", "anna@example.org", case.browser)
        wizard.run_to_end()
        details = wizard.open_details() if wizard.button((DETAILS,)) is not None else None
        outcome = {"log": wizard.log_text(), "details_shot": details, "peak_kib": wizard.peak_memory_kib()}
        outcome["exit"] = wizard.close()
    finally:
        if agent:
            agent.stop()
        if wizard.process.poll() is None:
            wizard.process.kill()
    outcome.update(stderr=read(wizard.stderr_path), prompts=read(agent_record), root=root_commands(),
                   shots=sorted(f for f in os.listdir(artifacts) if f.startswith(prefix) and f.endswith(".png")))
    return outcome


class Checks:
    def __init__(self):
        self.passed = self.failed = 0

    def expect(self, what, condition, detail=""):
        if condition:
            self.passed += 1
        else:
            self.failed += 1
            log(f"FAILED: {what}" + (f"\n{detail}" if detail else ""))


def check(case, outcome):
    checks = Checks()
    home = os.environ["HOME"]
    downloads = os.path.join(home, "Downloads")
    runs = glob.glob(os.path.join(downloads, "quenvar-master-*"))
    expect = checks.expect
    expect("the wizard ended cleanly", outcome["exit"] == 0, f"exit {outcome['exit']}")
    expect("no assertion in the diagnostics", "assert" not in outcome["stderr"].lower(), outcome["stderr"])
    downloaded = case.name != "http-redirect"
    # The start, the end and, after a download, the integrity question.
    expect("a picture of each moment", len(outcome["shots"]) >= (3 if downloaded else 2), outcome["shots"])
    run = runs[0] if runs else downloads
    if downloaded:
        expect("the run's files lie in a directory of their own", len(runs) == 1 and os.listdir(downloads) == [
            os.path.basename(runs[0])], os.listdir(downloads))
        expect("the archive stays in the downloads", os.path.isfile(os.path.join(run, ARCHIVE)))
    else:
        expect("the download was refused for leaving HTTPS",
               "http://%s/demo/%s does not use HTTPS" % (os.environ["QV_HOST_SITE"], ARCHIVE) in outcome["log"],
               outcome["log"])
        expect("nothing was fetched over plain HTTP",
               not [f for _, _, files in os.walk(downloads) for f in files if f == ARCHIVE])
    expect("no unpacked distribution is left", not os.path.exists(os.path.join(run, ARCHIVE[:-4])))
    left = [os.path.join(d, f) for d, _, files in os.walk(home) for f in files if f == "qvmaster.log"]
    expect("no script log is left in the user's files", not left, left)
    install_sh = f"{run}/{ARCHIVE[:-4]}/install.sh --yes kc1 qvcsp-rdr-gui-gtk"
    csp_installed = all(package_version(p) == VERSION for p in CSP_PACKAGES)
    root = outcome["root"]
    if case.name in ("success", "browser-fails"):
        expect("Quenvar CSP is installed", csp_installed)
        expect("install.sh ran as root, first", root and root[0].startswith(install_sh), root)
        expect("the release file is there", read("/etc/opt/qvcsp/release") == f"Quenvar CSP {VERSION}\n")
    else:
        expect("nothing is installed", not package_version("lsb-qvcsp-base"))
        expect("nothing ran as root", root == [], root)
        if downloaded:
            expect("the details were offered", outcome["details_shot"] is not None)
    if case.name == "success":
        expect("Yandex Browser is installed", package_version("yandex-browser-corp") == "24.4.1.951-1")
        expect("the browser package was installed as root", len(root) == 2 and "apt-get install -y" in root[1], root)
        expect("the browser opened the plug-in test page",
               "opened https://%s/master/hello: Quenvar CAdES plug-in test" % os.environ["QV_HOST_SITE"] in
               read("/var/log/qvdemo-browser.log"))
        expect("no details are offered after a success", outcome["details_shot"] is None)
    if case.name in ("refused", "refused-all"):
        expect("pkexec's refusal is in the diagnostics", "Not authorized" in outcome["stderr"], outcome["stderr"])
    if case.name == "dismissed":
        expect("the agent was asked", "org.freedesktop.policykit.exec" in outcome["prompts"], outcome["prompts"])
        expect("pkexec's answer is in the diagnostics", "Request dismissed" in outcome["stderr"], outcome["stderr"])
    if case.name == "browser-fails":
        expect("Falkett is not installed", not package_version("falkett"))
        expect("only install.sh ran as root", len(root) == 1, root)
        expect("the details were offered", outcome["details_shot"] is not None)
        expect("the script's log reached the details", "Not a Debian package" in outcome["stderr"], outcome["stderr"])
    log(f"{checks.passed} passed, {checks.failed} failed")
    return checks.failed == 0


def summary(outcome):
    indent = lambda text: "".join(f"    {line}\n" for line in text.splitlines()) or "    (none)\n"
    versions = {p: package_version(p) for p in CSP_PACKAGES + ["yandex-browser-corp", "falkett"]}
    user = os.environ["USER"]
    return "".join([
        f"The installed wizard ({os.environ['QV_PACKAGE'].rsplit('/', 1)[-1]}), started from its menu entry "
        f"by the ordinary user {user} (uid {os.getuid()}), with the real pkexec and polkitd allowing {user}:\n",
        "  the window's messages:\n", indent(outcome["log"]),
        "  qvverify verdicts:\n", indent(read(os.path.join(os.environ["QV_SANDBOX_STATE"], "qvverify.log"))),
        "  run as root by pkexec, by its own record:\n", indent("\n".join(outcome["root"])),
        "  packages installed:\n", indent("\n".join(f"{p} {v}" for p, v in versions.items() if v)),
        "  release file:\n", indent(read("/etc/opt/qvcsp/release")),
        "  pages the browser opened:\n", indent(read("/var/log/qvdemo-browser.log")),
        f"  the wizard's peak memory: {outcome['peak_kib']} KiB, exit status {outcome['exit']}\n",
    ])


def main():
    mode = sys.argv[1]
    case = CASES[sys.argv[2] if mode == "test" else "success"]
    if os.environ.get("QV_SANDBOX_PHASE") == "prepare":
        prepare(case if mode == "test" else CASES["success"])
        return 0
    artifacts = os.environ["QV_ARTIFACTS_DIR"]
    os.makedirs(artifacts, exist_ok=True)
    if mode == "interactive":
        wizard = Wizard(artifacts, "interactive-")
        return wizard.process.wait()
    # The driver clicks and types with xdotool, which on a person's own
    # display would reach whatever window has the focus there.
    if not os.environ.get("DISPLAY") or os.environ["DISPLAY"] != os.environ.get("QV_PRIVATE_DISPLAY"):
        log("the driver runs only on a private display (scripts/common.sh's qv_private_display)")
        return 2
    if case.name == "accessible":
        return 0 if check_accessible(accessible_run(artifacts, "installed-accessible-")) else 1
    outcome = whole_run(case, artifacts, "installed-" + case.name + "-" if mode == "test" else "demo-")
    if mode == "demo":
        log(summary(outcome))
        return 0 if outcome["exit"] == 0 and len(outcome["root"]) == 2 else 1
    return 0 if check(case, outcome) else 1


if __name__ == "__main__":
    sys.exit(main())
