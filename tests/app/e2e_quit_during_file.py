# test-needs: x11 atspi
"""Quitting while a file is transcribed: the real `tovrin`, a generated Whisper
model of the real base size, and a ten-minute recording chosen on the Files
pane. A stop (SIGTERM, as the session's end sends it) a second or more after
"Transcribing" shows, once recognition runs, ends the program within a fifth of
the time the same file takes in a headless run timed here, on the same model:
recognition stops at once instead of finishing the piece."""
import math
import os
import re
import signal
import struct
import subprocess
import sys
import time
import unittest
import wave

from atspi_driver import App, open_pane, program_path
from program_settings import write_settings

SECONDS = 570  # one piece (pieces are about ten minutes)


def write_recording(path, seconds):
    """16 kHz mono 16-bit: a quiet tone that comes and goes."""
    rate = 16000
    second = b"".join(struct.pack("<h", int(3000 * math.sin(2 * math.pi * 440 * i / rate))) for i in range(rate))
    with wave.open(path, "wb") as file:
        file.setnchannels(1)
        file.setsampwidth(2)
        file.setframerate(rate)
        for index in range(seconds):
            file.writeframes(second if index % 3 else bytes(len(second)))


def cpu_seconds(pid):
    """The processor time the process has used so far."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class QuitDuringFile(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        installed = subprocess.run([program_path("tests/install-test-model"), "whisper-base-en", "base"],
                                   capture_output=True, text=True, timeout=120)
        if installed.returncode != 0:
            raise AssertionError(installed.stderr)
        write_settings({"onboarded": "true"})
        cls.recording = os.path.join(os.environ["HOME"], "long talk.wav")
        write_recording(cls.recording, SECONDS)

    def headless_seconds(self):
        """What the whole file takes in a headless run: decoding, recognition and cleaning."""
        done = subprocess.run([program_path(), "-transcribe", self.recording], capture_output=True, text=True,
                              timeout=600)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        took = re.search(r"took ([0-9.]+)s", done.stdout)
        self.assertIsNotNone(took, done.stdout)
        return float(took.group(1))

    def test_a_stop_during_a_file_ends_the_program_at_once(self):
        headless = self.headless_seconds()
        with App([]) as app:
            detail = open_pane(app, "Files")
            app.activate(app.find("push button", "Choose file…", within=detail, showing=True), "Press")
            dialog = app.find("dialog", "Choose file", showing=True)
            name = app.find("text", "File name:", within=dialog, showing=True)
            name.queryEditableText().setTextContents(self.recording)
            app.activate(app.find("push button", "Open", within=dialog, showing=True), "Press")
            app.find("label", "Transcribing " + os.path.basename(self.recording), within=detail, showing=True,
                     timeout=60)
            # Recognition runs once the processor time grows by more than
            # reading the file takes (a loaded machine may take a while to start it).
            start = cpu_seconds(app.process.pid)
            time.sleep(1.0)
            deadline = time.monotonic() + headless
            while cpu_seconds(app.process.pid) < start + 3 and time.monotonic() < deadline:
                time.sleep(0.1)

            asked = time.monotonic()
            app.process.send_signal(signal.SIGTERM)
            try:
                status = app.process.wait(timeout=headless + 60)
            except subprocess.TimeoutExpired:
                status = None
            ended = time.monotonic() - asked
            print(f"ended {ended:.2f} s after the stop; the file takes {headless:.2f} s headless", file=sys.stderr)
            self.assertEqual(status, 0, app.output())
            self.assertLess(ended, headless / 5,
                            f"the program took {ended:.2f} s to end; the whole file takes {headless:.2f} s headless")


if __name__ == "__main__":
    unittest.main()
