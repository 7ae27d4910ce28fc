# test-needs: layout:de atspi pulse dbus
"""Typing with AltGr on a German keyboard, as a new user does: the real `tovrin`
with a private home on an X server whose layout is German (Right Alt is AltGr
there), a window of another program in front, and AltGr+Q pressed through XTest
to type "@".

With the key a first run chooses (Right Ctrl on such a layout), "@" arrives and
nothing else happens: no recording stream on the sound server, no start sound,
no overlay window, nothing in the history. With Right Alt chosen on purpose the
same "@" still arrives, but a recording starts for a moment (as the Settings
pane warns) and is cancelled by the Q, storing nothing.
"""
import os
import subprocess
import threading
import time
import unittest

from atspi_driver import App, program_path, wait_for
from live_input import RIGHT_ALT, press_key, release_key
from paste_target import PasteTarget

Q = 24  # types "q", with AltGr "@" on the German layout


def settings_path():
    return os.path.join(os.environ["XDG_CONFIG_HOME"], "Tovrin", "Tovrin.conf")


def stored_setting(key):
    try:
        with open(settings_path()) as file:
            for line in file:
                if line.startswith(key + "="):
                    return line.strip().split("=", 1)[1]
    except FileNotFoundError:
        pass
    return None


def set_setting(key, value):
    with open(settings_path()) as file:
        lines = [line for line in file if not line.startswith(key + "=")]
    lines.insert(lines.index("[General]\n") + 1, f"{key}={value}\n")
    with open(settings_path(), "w") as file:
        file.writelines(lines)


def history_entries():
    path = os.path.join(os.environ["XDG_DATA_HOME"], "Tovrin", "history.json")
    try:
        with open(path) as file:
            return file.read().strip() not in ("", "[]")
    except FileNotFoundError:
        return False


class Watch:
    """Lines of a watching program (pactl subscribe, xev) collected from a thread."""

    def __init__(self, command):
        self.lines = []
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.append(line.strip())

    def mark(self):
        return len(self.lines)

    def since(self, mark):
        return self.lines[mark:]

    def close(self):
        self.process.kill()
        self.process.wait()


class AltGrLayout(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        installed = subprocess.run([program_path("tests/install-test-model")], capture_output=True, text=True,
                                   timeout=60)
        if installed.returncode != 0:
            raise AssertionError(installed.stderr)
        cls.sound = Watch(["pactl", "subscribe"])
        # Every top-level window mapped on the display (the overlay is one).
        cls.windows = Watch(["xev", "-root", "-event", "substructure"])
        time.sleep(0.5)

    @classmethod
    def tearDownClass(cls):
        cls.sound.close()
        cls.windows.close()

    def type_at_sign(self, target):
        sound, windows = self.sound.mark(), self.windows.mark()
        press_key(RIGHT_ALT)
        time.sleep(0.15)
        press_key(Q)
        release_key(Q)
        time.sleep(0.05)
        release_key(RIGHT_ALT)
        target.wait_for_text("@", timeout=15)
        time.sleep(2)  # what a recording would do happens well within this
        recording = [line for line in self.sound.since(sound) if "'new' on source-output" in line]
        sounds = [line for line in self.sound.since(sound) if "'new' on sink-input" in line]
        mapped = [line for line in self.windows.since(windows) if line.startswith("MapNotify")]
        return recording, sounds, mapped

    def test_typing_with_altgr(self):
        # A first run on this layout: the guide opens, and the key stored is Right Ctrl.
        with App([]) as tovrin:
            tovrin.find("push button", "Continue")
            wait_for(lambda: stored_setting("hotkey") == "rightControl", 10, "Right Ctrl stored as the key")
            target = PasteTarget()
            try:
                recording, sounds, mapped = self.type_at_sign(target)
                self.assertEqual(target.text, "@")
                self.assertEqual(recording, [], "no microphone")
                self.assertEqual(sounds, [], "no start sound")
                self.assertEqual(mapped, [], "no overlay")
                self.assertFalse(history_entries())
            finally:
                target.close()

        # Right Alt chosen on purpose: "@" still arrives; a recording starts for
        # a moment and is cancelled by the Q; nothing is stored.
        set_setting("hotkey", "rightOption")
        with App([]) as tovrin:
            tovrin.find("push button", "Start recording")
            target = PasteTarget()
            try:
                recording, _, _ = self.type_at_sign(target)
                self.assertEqual(target.text, "@")
                self.assertNotEqual(recording, [], "the key still starts a recording")
                self.assertFalse(history_entries())
                self.assertEqual(stored_setting("hotkey"), "rightOption")  # never moved again
            finally:
                target.close()


if __name__ == "__main__":
    unittest.main()
