"""Real desktop applications as dictation targets, for end-to-end tests.

Each application is started once and kept for all the rows that use it. It
knows how to bring its window to the front and how to tell what it received:

    terminal = Terminal("xterm", ["xterm", "-e"])   # runs terminal_logger.py inside
    terminal.start(); terminal.activate()
    ...dictate...
    terminal.wait_for_bytes(b"Hello world ")
    assert not terminal.signals()

The clipboard helpers read and set CLIPBOARD and PRIMARY through xclip, as
another program would.
"""
import os
import shutil
import subprocess
import tempfile
import time

from atspi_driver import NotFound, missing, wait_for
from live_input import press_key, release_key

HERE = os.path.dirname(os.path.abspath(__file__))
LOGGER = os.path.join(HERE, "terminal_logger.py")
CTRL_L, SHIFT_L, KEY_S = 37, 50, 39


def _run(command, timeout=10, **kwargs):
    return subprocess.run(command, capture_output=True, timeout=timeout, **kwargs)


def require(program):
    if not shutil.which(program):
        missing(program)


def scratch_dir():
    return tempfile.mkdtemp(dir=os.environ.get("TOVRIN_TEST_TMP"))


# The clipboard, as another program sees it ---------------------------------

class ClipboardOwner:
    """Holds a selection with a text, as a program the user copied from would."""

    def __init__(self, text, selection="clipboard"):
        require("xclip")
        self.process = subprocess.Popen(["xclip", "-quiet", "-selection", selection, "-i"],
                                        stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.process.stdin.write(text.encode())
        self.process.stdin.close()
        wait_for(lambda: read_selection(selection) == text, 10, f"{text!r} on {selection}")

    def close(self):
        self.process.kill()
        self.process.wait()


def read_selection(selection="clipboard", target=None):
    """The selection's text (or the given target), or None when nobody holds it."""
    command = ["xclip", "-o", "-selection", selection]
    if target:
        command += ["-t", target]
    try:
        result = _run(command, timeout=8)
    except subprocess.TimeoutExpired:
        return None
    return result.stdout.decode(errors="replace") if result.returncode == 0 else None


def selection_targets(selection="clipboard"):
    return (read_selection(selection, "TARGETS") or "").split()


# Windows ---------------------------------------------------------------------

def windows_of_class(window_class):
    result = _run(["xdotool", "search", "--onlyvisible", "--class", window_class])
    return [int(line) for line in result.stdout.split()]


def activate(window):
    _run(["xdotool", "windowactivate", "--sync", str(window)], timeout=15)
    wait_for(lambda: active_window() == window, 10, f"window {window} to be active")


def active_window():
    result = _run(["xdotool", "getactivewindow"])
    return int(result.stdout) if result.returncode == 0 and result.stdout.strip() else None


def window_name(window):
    return _run(["xdotool", "getwindowname", str(window)]).stdout.decode(errors="replace").strip()


def bus_name_owned(name):
    result = _run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                   "org.freedesktop.DBus.NameHasOwner", f"string:{name}"])
    return b"boolean true" in result.stdout


def chord(*keycodes):
    """Presses the keycodes in order through XTest and releases them in reverse."""
    for code in keycodes:
        press_key(code)
    for code in reversed(keycodes):
        release_key(code)


class Application:
    """A program started once, whose newest visible window of `window_class` is the target."""

    def __init__(self, name, command, window_class, env=None):
        self.name = name
        self.command = command
        self.window_class = window_class
        self.env = env
        self.process = None
        self.window = None

    def start(self, timeout=60):
        require(self.command[0])
        before = set(windows_of_class(self.window_class))
        environment = dict(os.environ)
        environment.update(self.env or {})
        self.log = tempfile.TemporaryFile(dir=os.environ.get("TOVRIN_TEST_TMP"))
        # Standard input stays open: some programs end when it closes.
        self.process = subprocess.Popen(self.command, env=environment, stdin=subprocess.PIPE,
                                        stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        new = wait_for(lambda: [w for w in windows_of_class(self.window_class) if w not in before], timeout,
                       f"a window of {self.name}")
        self.window = new[-1]
        return self

    def activate(self):
        activate(self.window)

    def close(self):
        if self.process and self.process.poll() is None:
            try:
                os.killpg(self.process.pid, 15)
                self.process.wait(5)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                os.killpg(self.process.pid, 9)
                self.process.wait()

    def output(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")


class Terminal(Application):
    """A terminal emulator running terminal_logger.py: every byte it sends, every signal."""

    def __init__(self, name, command, window_class, env=None):
        self.log_path = os.path.join(scratch_dir(), "terminal.log")
        super().__init__(name, command + ["/usr/bin/python3", LOGGER, self.log_path], window_class, env)

    def start(self, timeout=60):
        super().start(timeout)
        wait_for(lambda: "ready" in self._lines(), timeout, f"the logger in {self.name}")
        return self

    def _lines(self):
        try:
            with open(self.log_path) as log:
                return log.read().splitlines()
        except FileNotFoundError:
            return []

    def mark(self):
        """Starts a new row: what came before no longer counts."""
        self._seen = len(self._lines())

    def received(self):
        lines = self._lines()[getattr(self, "_seen", 0):]
        return b"".join(bytes.fromhex(line[6:]) for line in lines if line.startswith("bytes "))

    def signals(self):
        lines = self._lines()[getattr(self, "_seen", 0):]
        return [line[7:] for line in lines if line.startswith("signal ")]

    def wait_for_bytes(self, expected, timeout=30):
        try:
            wait_for(lambda: self.received().startswith(expected), timeout, f"{expected!r} in {self.name}")
        except NotFound as error:
            raise NotFound(f"{error}; it received {self.received()!r}") from None

    def select_word(self):
        """Double-clicks the word each line of the logger's screen starts with: the terminal then owns PRIMARY."""
        geometry = _run(["xdotool", "getwindowgeometry", "--shell", str(self.window)]).stdout.decode()
        values = dict(line.split("=", 1) for line in geometry.split())
        x, y = 30, int(values["HEIGHT"]) // 2  # a few characters into a line
        _run(["xdotool", "mousemove", "--window", str(self.window), str(x), str(y)])
        # Clicks through XTest: some toolkits ignore clicks sent to a window directly.
        _run(["xdotool", "click", "--repeat", "2", "--delay", "80", "1"])


class Editor(Application):
    """gedit with a file of its own; what it holds is read back from the file after Ctrl+S."""

    def __init__(self, name="gedit"):
        self.path = os.path.join(scratch_dir(), "note.txt")
        open(self.path, "w").close()
        super().__init__(name, ["gedit", "--standalone", self.path], "gedit")

    def saved_text(self):
        self.activate()
        chord(CTRL_L, KEY_S)
        time.sleep(0.5)
        with open(self.path, encoding="utf-8", errors="replace") as file:
            return file.read()

    def wait_for_text(self, expected, timeout=30):
        return wait_for(lambda: expected in self.saved_text(), timeout, f"{expected!r} in gedit's file")
