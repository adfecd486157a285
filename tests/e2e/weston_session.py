"""A Wayland desktop for the installed wizard: weston, run by the user in a
window of the private X display. weston's headless backend has no seat,
so nothing there has the keyboard's focus or a clipboard; its X11 backend
takes its seat from the X server. What it shows is taken with its own
screenshooter, which `--debug` lets clients use."""
import glob
import os
import shutil
import subprocess
import tempfile

from machine import wait_for

SOCKET = "wayland-qv"
SIZE = (1280, 960)


class Weston:
    """The compositor, from `start` until `stop`."""

    def __init__(self, artifacts, prefix):
        self.runtime = os.environ["XDG_RUNTIME_DIR"]
        self.socket = os.path.join(self.runtime, SOCKET)
        self.log_path = os.path.join(artifacts, prefix + "weston.log")
        self.process = None

    def start(self):
        command = ["weston", "--backend=x11-backend.so", "--use-pixman", "--debug", "--idle-time=0",
                   f"--socket={SOCKET}", f"--width={SIZE[0]}", f"--height={SIZE[1]}"]
        with open(self.log_path, "w", encoding="utf-8") as log:
            self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        # The shell's clients start last: by then the socket takes clients.
        wait_for(lambda: self.ended() or self.log_contains("launching '") and os.path.exists(self.socket),
                 30, "weston's socket")
        if self.ended():
            raise RuntimeError(f"weston ended with status {self.process.returncode}; see {self.log_path}")

    def ended(self):
        return self.process.poll() is not None

    def log_contains(self, text):
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            return text in log.read()

    def environment(self, base):
        """A client's environment: this compositor's socket and no X
        display, so that GTK finds only Wayland."""
        env = dict(base)
        env.pop("DISPLAY", None)
        env.pop("GDK_BACKEND", None)
        env["WAYLAND_DISPLAY"] = SOCKET
        return env

    def screenshot(self, path):
        """The whole output, as the screenshooter saves it."""
        with tempfile.TemporaryDirectory() as work:
            subprocess.run(["weston-screenshooter"], cwd=work, env=self.environment(os.environ), check=True,
                           timeout=30, stdout=subprocess.DEVNULL)
            shutil.move(glob.glob(os.path.join(work, "*.png"))[0], path)
        return path

    def paste(self):
        """The clipboard's text, as Wayland's clients ask for it, read by a
        client with the keyboard's focus; None where nothing is offered."""
        done = subprocess.run(["wl-paste", "--no-newline", "--type", "text/plain;charset=utf-8"],
                              env=self.environment(os.environ),
                              capture_output=True, timeout=20)
        return done.stdout.decode("utf-8", "replace") if done.returncode == 0 else None

    def stop(self):
        if self.process and not self.ended():
            self.process.terminate()
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
