# test-needs: x11 atspi pulse
"""The real `tovrin -demo`: the Dictionary and Snippets panes list the demo's
terms and snippets, and a term added on the Dictionary page changes what the
next dictation writes. The dictation is real: the dictation key held through
XTest, the virtual microphone fed through its FIFO, a generated Whisper model
(it hears "Hello world" in any audio) and a target window of another process."""
import base64
import math
import os
import select
import struct
import subprocess
import time
import unittest

from atspi_driver import App, NotFound, missing, program_path

DEMO_TERMS = [("SnagFrog", "snag frog"), ("Orvelstrand", "orvel strand"), ("Supabase", "super base"),
              ("useEffect", "use effect")]
DEMO_SNIPPETS = [("my email address", "jonas@example.com"), ("calendar link", "https://example.com/jonas/30min")]


def open_pane(app, title):
    window = app.find("frame", "Tovrin")
    rows = {child.name: child for child in app.find("list", "Panes", within=window)}
    app.activate(rows[title], "Toggle")
    detail = app.find(None, "Detail", within=window)
    app.find("label", title, within=detail, showing=True)
    return detail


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


def speech_like_audio(seconds):
    """16 kHz mono s16le: a voiced tone in syllable-long bursts, loud enough to count as speech."""
    rate = 16000
    frames = []
    for i in range(int(seconds * rate)):
        t = i / rate
        envelope = 0.5 + 0.5 * math.sin(2 * math.pi * 3 * t)
        value = 0.35 * envelope * (math.sin(2 * math.pi * 180 * t) + 0.5 * math.sin(2 * math.pi * 540 * t))
        frames.append(int(max(-1.0, min(1.0, value)) * 32767))
    return struct.pack(f"<{len(frames)}h", *frames)


def dictate(seconds=2.5):
    """Holds the dictation key (Right Alt) while the microphone hears `seconds` of audio."""
    subprocess.run(["xdotool", "keydown", "Alt_R"], check=True, timeout=10)
    try:
        time.sleep(0.3)  # the recording starts on the key press
        # The pipe source reads in real time, so the writes keep pace with a live microphone.
        with open(os.environ["TOVRIN_TEST_MIC_FIFO"], "wb", buffering=0) as fifo:
            fifo.write(speech_like_audio(seconds))
    finally:
        subprocess.run(["xdotool", "keyup", "Alt_R"], check=True, timeout=10)


class ListsPanes(unittest.TestCase):
    def test_dictionary_and_snippets_list_the_demo_content(self):
        with App(["-demo"]) as app:
            detail = open_pane(app, "Dictionary")
            for term, heard_as in DEMO_TERMS:
                app.find("label", term, within=detail, showing=True)
                app.find("label", heard_as, within=detail, showing=True)
                app.find("push button", f"Remove “{term}”", within=detail, showing=True)

            detail = open_pane(app, "Snippets")
            for trigger, expansion in DEMO_SNIPPETS:
                app.find("label", f"“{trigger}”", within=detail, showing=True)
                app.find("label", expansion, within=detail, showing=True)
            app.find("label", "“standard sign off”", within=detail, showing=True)

    def test_a_term_added_on_the_page_changes_the_dictation(self):
        if "TOVRIN_TEST_MIC_FIFO" not in os.environ:
            missing("the virtual microphone")
        installed = subprocess.run([program_path("tests/install-test-model")], capture_output=True, text=True,
                                   timeout=60)
        self.assertEqual(installed.returncode, 0, installed.stderr)

        with App(["-demo"]) as app:
            detail = open_pane(app, "Dictionary")
            target = PasteTarget()
            try:
                dictate()
                target.wait_for_text("Hello world")

                spelling = app.find("text", "Correct spelling, e.g. SnagFrog", within=detail, showing=True)
                heard_as = app.find("text", "Often heard as (optional, comma-separated)", within=detail,
                                    showing=True)
                spelling.queryEditableText().setTextContents("Yellow")
                heard_as.queryEditableText().setTextContents(" hello , ")
                app.activate(app.find("push button", "Add", within=detail, showing=True), "Press")
                app.find("label", "Yellow", within=detail, showing=True)
                app.find("label", "hello", within=detail, showing=True)

                dictate()
                target.wait_for_text("Yellow world")
                self.assertTrue(target.text.startswith("Hello world"), target.text)
            finally:
                target.close()


if __name__ == "__main__":
    unittest.main()
