"""paste-target (tests/programs/paste-target.cpp) as a window of another process that
takes the keyboard focus and reports the text it holds, for end-to-end tests."""
import base64
import os
import select
import subprocess
import time

from atspi_driver import NotFound, program_path


class PasteTarget:
    """paste-target's window, which takes the keyboard focus and reports its text."""

    def __init__(self):
        self.process = subprocess.Popen([program_path("tests/paste-target"), "window", "--class", "TovrinTarget"],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.text = ""
        self._buffer = b""
        self._read_until(lambda line: line.startswith(b"ready "), 15, "the target window to have the focus")

    def _read_until(self, done, timeout, what):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            while b"\n" in self._buffer:
                line, self._buffer = self._buffer.split(b"\n", 1)
                if line.startswith(b"text "):
                    self.text = base64.b64decode(line[5:]).decode()
                if done(line):
                    return
            ready, _, _ = select.select([self.process.stdout], [], [], 0.1)
            if ready:
                chunk = os.read(self.process.stdout.fileno(), 4096)
                if not chunk:
                    break
                self._buffer += chunk
        raise NotFound(f"{what}; the target's text: {self.text!r}")

    def wait_for_text(self, part, timeout=60):
        self._read_until(lambda line: part in self.text, timeout, f"{part!r} in the target window")

    def close(self):
        self.process.kill()
        self.process.wait()
