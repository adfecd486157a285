"""The installed wizard on a Wayland desktop (weston_session.py), driven as
a screen reader's user drives it: through the accessibility bus, by the
controls' actions and editable text. Wayland has no synthetic input, and
its clients see no global coordinates. Runs as a program too:

    wayland_wizard.py press PID NAME   presses the button NAME of the
                                       process PID and returns when the
                                       press has been handled

A button that opens a modal dialog answers its press only when the dialog
closes, so such a press is made by a process apart."""
import os
import subprocess
import sys
import time

from window_driver import DETAILS, Wizard, application, role_name
from machine import connected_sockets, wait_for

# The details dialog's buttons, as GTK names them.
COPY, CLOSE_DETAILS = "Copy", "OK"
DETAILS_TITLE = "Installation details"


class WaylandWizard(Wizard):
    """The wizard started from its desktop entry with only the compositor's
    socket in its environment: GTK chooses its backend itself."""

    def __init__(self, artifacts, prefix, weston):
        self.weston = weston
        super().__init__(artifacts, prefix)
        if not self.on_wayland():
            self.process.kill()
            self.process.wait()
            raise RuntimeError("GTK did not choose Wayland: the wizard is not connected to "
                               f"{weston.socket}, or has an X display")

    def environment(self):
        return self.weston.environment(super().environment())

    def find_window(self):
        return None

    def click(self, control):
        if not control.queryAction().doAction(0):
            raise RuntimeError(f"{role_name(control)} {control.name!r} refused its action")
        time.sleep(0.2)

    def type_into(self, control, text):
        control.queryEditableText().setTextContents(text)

    def capture(self, path, window):
        self.weston.screenshot(path)

    def on_wayland(self):
        """Whether the wizard speaks to the compositor, with no X display
        it could have fallen back to."""
        with open(f"/proc/{self.process.pid}/environ", "rb") as environ:
            names = {item.split(b"=", 1)[0] for item in environ.read().split(b"\0")}
        return b"DISPLAY" not in names and self.weston.socket in connected_sockets(self.process.pid)

    def open_details(self):
        """Opens the installation details, photographs them, copies them to
        the clipboard and reads it back, and closes them."""
        press = subprocess.Popen([sys.executable, "-B", os.path.abspath(__file__), "press", str(self.process.pid),
                                  DETAILS])
        try:
            dialog = wait_for(self.details_dialog, 10, "the details dialog")
            time.sleep(0.5)
            path = self.shot("details")
            self.click(self.dialog_button(dialog, COPY))
            text = [n for n in self.nodes_of(dialog) if role_name(n) == "text"][0]
            # The toolkit takes the clipboard in its own time after the action.
            self.copied = (text.queryText().getText(0, -1), wait_for(self.weston.paste, 10, "the copied details"))
            self.click(self.dialog_button(dialog, CLOSE_DETAILS))
            if press.wait(timeout=30) != 0:
                raise RuntimeError("the press on the details button failed")
        except BaseException:
            press.kill()
            press.wait()
            raise
        return path

    def details_dialog(self):
        for node in application(self.atspi, self.process.pid):
            # By its title: the bus gives the dialog a frame's role.
            if node is not None and node.name == DETAILS_TITLE:
                return node
        return None

    def dialog_button(self, dialog, name):
        return next(n for n in self.nodes_of(dialog) if role_name(n) == "push button" and n.name == name)

    def close(self):
        """Closes the window by its title bar's close button, and waits for
        the wizard to end; returns its exit status."""
        self.click(self.button(("Close",)))
        return self.process.wait(timeout=60)


def press(pid, name):
    import pyatspi
    for node in application(pyatspi, pid):
        found = pyatspi.findDescendant(node, lambda n: role_name(n) == "push button" and n.name == name)
        if found is not None:
            return found.queryAction().doAction(0)
    return False


if __name__ == "__main__":
    sys.exit(0 if len(sys.argv) == 4 and sys.argv[1] == "press" and press(int(sys.argv[2]), sys.argv[3]) else 1)
