# test-needs:
"""The real program killed (SIGKILL) at random moments while it saves: at
start-up it rewrites a history, the other lists and the settings that are not
in its own layout, so every start saves all of them. After each kill at most
one temporary file per saved file is left, nothing of ours lies in the
shared-memory folder, and every file holds a whole version: the one the test
wrote or the one the program saved. The next start removes what a writer that
is gone left behind; the headless run, a guest, removes nothing and leaves an
unreadable list where it is. Copies of the settings that the user made
beside them, whatever their names, survive all of it.

TOVRIN_KILLS and TOVRIN_KILL_ENTRIES make the loop longer for a soak run."""
import json
import os
import random
import re
import signal
import subprocess
import tempfile
import time
import unittest
import uuid

from atspi_driver import program_path

KILLS = int(os.environ.get("TOVRIN_KILLS", "24"))
ENTRIES = int(os.environ.get("TOVRIN_KILL_ENTRIES", "4000"))
LISTS = ["history.json", "dictionary.json", "snippets.json", "modes.json", "app-rules.json"]
# A text of this run only: a copy of the settings anywhere in shared memory is
# found by it, whatever other programs keep there.
MARKER = "killed-saves-%s" % uuid.uuid4()
SETTINGS = "[General]\naiModel=%s\nlanguage=de\nseededClaudeRule=false\n" % MARKER
# Copies a user keeps before editing the settings by hand.
USER_COPIES = ["Tovrin.conf.backup", "Tovrin.conf.orig01", "Tovrin.conf.2026-1", "Tovrin.conf.Qw3Er5"]


def entry(i):
    return {"date": "2026-01-02T03:04:05Z", "duration": 2.5, "id": str(uuid.UUID(int=i)).upper(),
            "modeName": "Clean", "modelName": "Whisper Base", "rawText": "raw %d" % i, "source": "dictation",
            "text": "Entry number %d, with some words to make it longer than a line of text." % i}


class Home:
    def __init__(self, root):
        self.root = root
        self.data = os.path.join(root, "data", "Tovrin")
        self.config = os.path.join(root, "config", "Tovrin")
        self.runtime = os.path.join(root, "run")
        for folder in (self.data, self.config, self.runtime):
            os.makedirs(folder, mode=0o700, exist_ok=True)
        self.lists = {
            "history.json": [entry(i) for i in range(ENTRIES)],
            "dictionary.json": [{"heardAs": ["tovrin"], "id": str(uuid.UUID(int=1)).upper(), "term": "Tovrin"}],
            "snippets.json": [{"expansion": "Best regards", "id": str(uuid.UUID(int=2)).upper(), "trigger": "br"}],
            "modes.json": [],
            "app-rules.json": [{"appName": "Editor", "autoSubmit": False, "bundleID": "org.example.Editor",
                                "id": str(uuid.UUID(int=3)).upper(), "modeID": "clean"}],
        }

    def env(self):
        env = dict(os.environ)
        env.update({"HOME": self.root, "XDG_DATA_HOME": os.path.dirname(self.data),
                    "XDG_CONFIG_HOME": os.path.dirname(self.config), "XDG_RUNTIME_DIR": self.runtime,
                    "QT_QPA_PLATFORM": "offscreen", "TOVRIN_MODEL_BASE_URL": "http://127.0.0.1:9"})
        return env

    def write_unsaved(self):
        """Every file in a layout the program rewrites at its next start."""
        for name, records in self.lists.items():
            self.replace(os.path.join(self.data, name), json.dumps(records, separators=(",", ":")))
        self.replace(os.path.join(self.config, "Tovrin.conf"), SETTINGS)

    @staticmethod
    def replace(path, text):
        with open(path + ".test", "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(path + ".test", path)

    def leftovers(self):
        """Temporary files by the file they belong to."""
        found = {}
        for name in os.listdir(self.data) + os.listdir(self.config):
            match = re.fullmatch(r"\.(.+)\.saving-\w{6}", name)
            if match:
                found.setdefault(match.group(1), []).append(name)
        return found

    def check_whole(self, test):
        """Each file holds what the test wrote or what the program saved."""
        for name, records in self.lists.items():
            with open(os.path.join(self.data, name), encoding="utf-8") as f:
                stored = json.load(f)
            if name == "app-rules.json" and len(stored) == len(records) + 1:
                stored = stored[1:]  # the program's one-time rule in front
            test.assertEqual(stored, records, name)
        with open(os.path.join(self.config, "Tovrin.conf"), encoding="utf-8") as f:
            settings = f.read()
        test.assertIn("language=de\n", settings)
        test.assertRegex(settings, r"seededClaudeRule=(true|false)\n")
        for name in USER_COPIES:
            with open(os.path.join(self.config, name), encoding="utf-8") as f:
                test.assertEqual(f.read(), name, name)

    def write_user_copies(self):
        for name in USER_COPIES:
            with open(os.path.join(self.config, name), "w", encoding="utf-8") as f:
                f.write(name)

    def names(self):
        """What the data and config folders hold, but the models' folder (the
        headless run may download a model)."""
        return sorted(set(os.listdir(self.data) + os.listdir(self.config)) - {"Models"})

    def saved(self):
        with open(os.path.join(self.data, "history.json"), "rb") as f:
            return f.read(3) == b"[\n "


def settings_in_shared_memory():
    """Files in the shared-memory folder that hold this run's settings."""
    found = []
    for root, _, files in os.walk("/dev/shm"):
        for name in files:
            try:
                with open(os.path.join(root, name), "rb") as f:
                    if MARKER.encode() in f.read():
                        found.append(os.path.join(root, name))
            except OSError:
                pass  # gone meanwhile, or not ours to read
    return found


class KilledSaves(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.home = Home(self.folder.name)
        self.home.write_user_copies()

    def tearDown(self):
        self.folder.cleanup()

    def start(self, *arguments):
        return subprocess.Popen([program_path()] + list(arguments), env=self.home.env(),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def time_to_save(self):
        """How long a start takes to save everything, on this machine now."""
        self.home.write_unsaved()
        began = time.monotonic()
        program = self.start()
        while not self.home.saved():
            self.assertIsNone(program.poll(), "the program ended before it saved")
            self.assertLess(time.monotonic() - began, 60, "the start never saved the history")
            time.sleep(0.005)
        took = time.monotonic() - began
        program.kill()
        program.wait()
        return took

    def test_kill_loop(self):
        window = self.time_to_save() * 1.3
        most = 0
        for _ in range(KILLS):
            self.home.write_unsaved()
            program = self.start()
            time.sleep(random.uniform(0, window))
            program.kill()
            program.wait()
            for owner, names in self.home.leftovers().items():
                self.assertLessEqual(len(names), 1, "%s: %s" % (owner, names))
                most = max(most, len(names))
            self.assertEqual(settings_in_shared_memory(), [])
            self.home.check_whole(self)
        print("%d kills in a window of %.0f ms; at most %d temporary file(s) per saved file"
              % (KILLS, window * 1000, most))

        # What a writer that is gone left behind goes at the next start.
        self.plant_leftovers()
        program = subprocess.Popen([program_path()], env=self.home.env(), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE)
        deadline = time.monotonic() + 60
        while self.home.leftovers() or not os.path.exists(os.path.join(self.home.runtime, "tovrin.socket")):
            self.assertIsNone(program.poll(), "the program ended")
            self.assertLess(time.monotonic(), deadline, "left: %s" % self.home.leftovers())
            time.sleep(0.05)
        program.send_signal(signal.SIGTERM)
        _, log = program.communicate(timeout=60)
        self.assertIn("Tovrin: removed", log.decode())
        self.assertEqual(self.home.leftovers(), {})
        self.assertFalse(os.path.exists(os.path.join(self.home.config, "Tovrin.conf.lock")))
        self.home.check_whole(self)

    def plant_leftovers(self):
        for name in (".history.json.saving-AbC123", ".app-rules.json.saving-Zz9Yy8", ".Tovrin.conf.saving-Qw3Er5"):
            folder = self.home.config if "Tovrin" in name else self.home.data
            with open(os.path.join(folder, name), "w") as f:
                f.write("[")
        # The settings lock of a program that is gone.
        with open(os.path.join(self.home.config, "Tovrin.conf.lock"), "w") as f:
            f.write("999999999\ntovrin\n%s\n" % os.uname().nodename)

    def test_headless_run_is_a_guest(self):
        self.home.write_unsaved()
        self.plant_leftovers()
        for name in ("dictionary.json", "history.json"):
            with open(os.path.join(self.home.data, name), "w") as f:
                f.write("not a list")
        before = self.home.names()
        run = subprocess.run([program_path(), "-transcribe", os.path.join(self.home.root, "missing.wav")],
                             env=self.home.env(), capture_output=True, timeout=120)
        self.assertEqual(run.returncode, 1, run.stdout)
        log = run.stderr.decode()
        # The dictionary is read, found unreadable and left alone; the history is never read.
        self.assertIn("Tovrin: couldn't read dictionary.json", log)
        self.assertIn("left it as it is", log)
        self.assertNotIn("history.json", log)
        self.assertEqual(self.home.names(), before)

    def test_headless_run_leaves_an_odd_settings_file(self):
        """A settings file that is not a file is the user's to mend: the
        headless run leaves it as it is and runs on the defaults."""
        self.home.write_unsaved()
        settings = os.path.join(self.home.config, "Tovrin.conf")
        for kind in ("fifo", "folder", "link to /dev/zero"):
            with self.subTest(kind):
                os.remove(settings)
                if kind == "fifo":
                    os.mkfifo(settings)
                elif kind == "folder":
                    os.mkdir(settings)
                else:
                    os.symlink("/dev/zero", settings)
                before = os.lstat(settings)
                names = self.home.names()
                run = subprocess.run([program_path(), "-transcribe", os.path.join(self.home.root, "missing.wav")],
                                     env=self.home.env(), capture_output=True, timeout=120)
                self.assertEqual(run.returncode, 1, run.stdout)
                self.assertIn("settings are kept for this run only", run.stderr.decode())
                self.assertEqual(self.home.names(), names)
                after = os.lstat(settings)
                self.assertEqual((after.st_ino, after.st_mode), (before.st_ino, before.st_mode))
                if kind == "folder":
                    os.rmdir(settings)
                    open(settings, "w").close()


if __name__ == "__main__":
    unittest.main()
