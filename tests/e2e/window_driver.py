"""The installed wizard's window, driven from outside as a person drives it:
the accessibility bus says where the controls are and whether a control is
enabled; xdotool clicks and types with real input (XTest). Runs inside the
Debian 11 root too: Python 3.9."""
import os
import re
import shlex
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from machine import wait_for  # noqa: E402  (found through the path above)

DESKTOP_ENTRY = "/usr/share/applications/ru.quenvar.QuenvarMaster.desktop"
CONFIRM = "I have verified downloaded distribution integrity"
DETAILS = "Show installation details"
START = ("Start installation", "Reinstall")
RUN_TIMEOUT = 180

# What a reader meets on the window, in the order the keyboard reaches it
# from the name entry on, and what else it shows.
KEYBOARD_ORDER = [
    ("text", "Name"), ("text", "Email"), ("link", "See which web-resources require GOST-TLS"),
    ("radio button", "Yandex Browser"), ("link", "Data Processing Policy"),
    ("link", "Terms of the License Agreement"), ("push button", "Start installation"),
]
ALSO_SHOWN = [("radio button", "Nothing"), ("radio button", "Falkett"), ("list", "Installation steps"),
              ("progress bar", "Progress"), ("text", "Messages")]
# The window's own header, whose catalog keys name the stage rows and a
# row's states: the accessibility bus shows a row as "label: state".
VOCABULARY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "ui", "window_vocabulary.h")


def catalog_keys(array):
    """The catalog keys of one of the header's arrays, in order."""
    with open(VOCABULARY, encoding="utf-8") as header:
        block = re.search(r"\b%s\b.*?;" % array, header.read(), re.S).group(0)
    return re.findall(r'wxTRANSLATE\("([^"]*)"\)', block)


STAGE_ROWS = catalog_keys("kStageRows")
WAITING, IN_PROGRESS, SUCCEEDED, FAILED = catalog_keys("kStateWords")

# Roles by the names that Debian 11's and 12's accessibility bus gives them:
# at-spi2-core 2.53 and later (Debian 13's) call the push button "button".
ROLE_NAMES = {"button": "push button"}


def role_name(node):
    name = node.getRoleName()
    return ROLE_NAMES.get(name, name)


def application(atspi, pid):
    """The accessibility bus's node of the process `pid`'s windows; none
    until it has registered."""
    for app in atspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return []


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as source:
            return source.read()
    except OSError:
        return ""


class Wizard:
    """The installed wizard, started as its desktop entry starts it."""

    def __init__(self, artifacts, prefix):
        import pyatspi  # only the user's phase has an accessibility bus
        self.atspi = pyatspi
        self.artifacts = artifacts
        self.prefix = prefix
        self.shots = 0
        self.stderr_path = os.path.join(artifacts, prefix + "stderr.log")
        # The details' text and what Copy put on the clipboard, where the
        # driver reads them back.
        self.copied = None
        entry = read(DESKTOP_ENTRY)
        command = shlex.split(re.search(r"^Exec=(.*)$", entry, re.M).group(1))
        # A menu starts programs in the user's home.
        with open(self.stderr_path, "w", encoding="utf-8") as stderr:
            self.process = subprocess.Popen(command, cwd=os.environ["HOME"], env=self.environment(),
                                            stdin=subprocess.DEVNULL, stdout=stderr, stderr=stderr)
        self.frame = wait_for(self.find_frame, 30, "the wizard's window")
        self.window = self.find_window()

    def environment(self):
        env = dict(os.environ)
        env.pop("NO_AT_BRIDGE", None)
        return env

    def find_window(self):
        return subprocess.run(["xdotool", "search", "--all", "--sync", "--onlyvisible", "--pid", str(self.process.pid),
                               "--name", "^Quenvar Master$"], capture_output=True, text=True,
                              timeout=30).stdout.split()[0]

    def find_frame(self):
        for child in application(self.atspi, self.process.pid):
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
        return self.nodes_of(self.frame)

    @staticmethod
    def nodes_of(root):
        nodes = []

        def walk(node):
            for child in node:
                if child is not None:
                    nodes.append(child)
                    walk(child)
        walk(root)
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

    def rows(self):
        """The stage rows' names, each the row and its state in words."""
        return [n.name for n in self.controls("list item") if n.name.rpartition(": ")[0] in STAGE_ROWS]

    def shot(self, moment, window=None):
        self.shots += 1
        path = os.path.join(self.artifacts, f"{self.prefix}{self.shots}-{moment}.png")
        self.capture(path, window or self.window)
        return path

    def capture(self, path, window):
        subprocess.run(["import", "-window", window, path], check=True)

    def start(self, name, email, browser):
        entries = [t for t in self.controls("text") if t.getState().contains(self.atspi.STATE_EDITABLE)]
        self.type_into(entries[0], name)
        self.type_into(entries[1], email)
        self.click(next(r for r in self.controls("radio button") if r.name == browser))
        start = wait_for(lambda: (lambda b: b if b is not None and self.enabled(b) else None)(self.button(START)),
                         10, "the start button to be enabled")
        self.shot("start")
        before = self.log_text()
        self.click(start)
        # A run that fails at once may offer the start button again before
        # it is seen taken away; its messages tell that it ran.
        wait_for(lambda: not self.enabled(self.button(START)) or self.log_text() != before, 10, "the run to start")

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
        dialog = wait_for(lambda: subprocess.run(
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
