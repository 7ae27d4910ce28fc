# test-needs: x11 atspi pulse dbus
"""Dictation into real Debian applications, as a new user would do it: the
real `tovrin` with a private home, the dictation key (Right Alt, keycode 108)
held through XTest while the virtual microphone hears speech at live pace, a
generated Whisper model that hears "Hello world", and the application in
front. Each row names an application, how Tovrin is set up and what the
application, the clipboard and the history must hold afterwards.

Every application starts once for all its rows; Tovrin restarts only when a
row needs other settings. Terminals run tests/support/terminal_logger.py, so
every byte they pass on (a ^C, a ^V, Return) and every SIGINT is seen.

TOVRIN_E2E_ROWS, a regular expression, runs only the rows whose names it matches.
To add a row: append a `Row` to ROWS (an application of APPLICATIONS, or a new
entry there), with `settings`/`rules` for what Tovrin must be set up with and
a `check` taking (test, row, app, run) for anything beyond the defaults.
"""
import http.server
import json
import os
import re
import subprocess
import sys
import threading
import time
import unittest
import uuid
from dataclasses import dataclass, field
from typing import Callable, Optional

from atspi_driver import App, NotFound, missing, program_path, wait_for
from browser_page import Firefox
from desktop_apps import (Application, ClipboardOwner, Editor, Terminal, activate, bus_name_owned, read_selection,
                          require,
                          selection_targets)
from live_input import (LiveMicrophone, RIGHT_ALT, press_key, release_key, speech_like_audio)
from mail_compose import Thunderbird
from program_settings import write_settings

import pyatspi  # after atspi_driver, which says so when it is missing

SHIFT_L = 50
SPACE = 65
DOWN = 116
RETURN = 36
HEARD = "Hello world"            # what the generated model hears in any speech
TRANSFORMED = "Transformed text"  # what the loopback AI service answers a command with
BEFORE = "copied before ✓"
BEFORE_PRIMARY = "selected before"
NOT_PASTED = re.compile(r"not pasted")
SPEECH_SECONDS = 1.0


# The loopback AI service (OpenAI-compatible chat completions, as Ollama speaks it)

class AIService:
    def __init__(self):
        self.requests = []
        service = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                service.requests.append(json.loads(body or b"{}"))
                reply = json.dumps({"choices": [{"message": {"role": "assistant", "content": TRANSFORMED}}]})
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(reply)))
                self.end_headers()
                self.wfile.write(reply.encode())

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"

    def last_user_message(self):
        messages = self.requests[-1].get("messages", []) if self.requests else []
        return "\n".join(m.get("content", "") for m in messages if m.get("role") == "user")

    def close(self):
        self.server.shutdown()


# Applications: started on first use, kept for every row -------------------------

GSETTINGS = {"GSETTINGS_BACKEND": "memory", "NO_AT_BRIDGE": "1"}


def gnome_terminal():
    app_id = "org.tovrin.TestTerminal"
    server = subprocess.Popen(["/usr/libexec/gnome-terminal-server", "--app-id", app_id],
                              env={**os.environ, **GSETTINGS}, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              start_new_session=True)
    wait_for(lambda: bus_name_owned(app_id), 60, "GNOME Terminal's server on the session bus")
    terminal = Terminal("GNOME Terminal", ["gnome-terminal", "--app-id", app_id, "--"], "gnome-terminal", GSETTINGS)
    terminal.companion = server
    return terminal


APPLICATIONS = {
    "xterm": lambda: Terminal("xterm", ["xterm", "-geometry", "80x24", "-e"], "xterm"),
    "xfce4-terminal": lambda: Terminal("xfce4-terminal", ["xfce4-terminal", "--disable-server", "-x"],
                                       "xfce4-terminal", GSETTINGS),
    "gnome-terminal": gnome_terminal,
    "konsole": lambda: Terminal("Konsole", ["konsole", "--separate", "--nofork", "-e"], "konsole"),
    # Reads the clipboard over an X connection of its own, not its window's.
    "alacritty": lambda: Terminal("Alacritty", ["alacritty", "-e"], "Alacritty"),
    "gedit": lambda: Editor(),
    "firefox": Firefox,
    "thunderbird": Thunderbird,
    "xmessage": lambda: Application("xmessage", ["xmessage", "-center", "This window never reads the clipboard"],
                                    "xmessage"),
    # A window that never reads the clipboard and says which keys it gets (xmessage has no
    # _NET_WM_PID, so a Send rule never applies to it).
    "deaf window": lambda: Application("a window that never pastes",
                                       [program_path("tests/paste-target"), "window", "--class", "TovrinDeaf",
                                        "--ignore-paste"], "TovrinDeaf"),
}

# The desktop-file ID each application resolves to (what a per-app rule names).
APP_IDS = {
    "xterm": "debian-xterm",
    "xfce4-terminal": "xfce4-terminal",
    "gnome-terminal": "org.gnome.Terminal",
    "konsole": "org.kde.konsole",
    "alacritty": "Alacritty",
    "gedit": "org.gnome.gedit",
    "firefox": "firefox-esr",
    "xmessage": "Xmessage",
    "deaf window": "TovrinDeaf",
}
PRIMARY_PASTERS = {"xterm"}  # paste with Shift+Insert from PRIMARY


@dataclass
class Row:
    name: str
    app: str
    gesture: str = "dictate"            # "dictate" or "command" (Shift held at the press)
    send: bool = False                  # a per-app rule with Return for the application
    select: bool = False                # a selection in the application before the command
    pasted: Optional[str] = HEARD + " "  # what the application must receive; None: nothing
    clipboard_manager: bool = False      # parcellite runs during the row
    check: Optional[Callable] = None     # further checks: check(test, row, app, run)
    settings: dict = field(default_factory=dict)
    rules: list = field(default_factory=list)  # extra rules: dicts of AppRule members
    prepare: Optional[Callable] = None  # prepare(run): what the user does in Tovrin before dictating


def terminal_rows(app):
    return [
        Row(f"{app} plain", app),
        Row(f"{app} with a Send rule", app, send=True, pasted=HEARD + "\r"),
        Row(f"{app} command without a selection", app, gesture="command", pasted=TRANSFORMED + " ",
            check=lambda t, r, a, run: t.assertNotIn("selected", run.ai.last_user_message())),
        Row(f"{app} command with a selection", app, gesture="command", select=True, pasted=TRANSFORMED + " ",
            check=lambda t, r, a, run: t.assertIn("selected", run.ai.last_user_message())),
    ]


def check_failed_paste(test, row, app, run):
    """The text stays on the clipboard for the user, unmarked; one log line; no Return."""
    expected = HEARD if row.send else HEARD + " "
    test.assertEqual(read_selection("clipboard"), expected)
    test.assertFalse({"org.nspasteboard.TransientType", "x-kde-passwordManagerHint"} & set(selection_targets()))
    lines = [line for line in run.new_output().splitlines() if "did not take" in line]
    test.assertEqual(len(lines), 1, run.new_output())
    test.assertNotIn("key Return", app.output())


def add_rule_through_the_card(run, app_name):
    """What a user does: Modes, "Add app…", the application's name typed into the dialog's search
    field, Down and Return, then ticks its Send. Among many installed applications, as on a
    desktop, so that the one wanted lies far out of the list's view."""
    install_filler_applications(FILLER_APPLICATIONS)
    tovrin = run.app
    windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(tovrin.process.pid)],
                             capture_output=True, text=True, timeout=10).stdout.split()
    activate(int(windows[-1]))
    tovrin.activate(tovrin.find(None, "Modes"))
    # The chooser is a modal dialog: open it with the keyboard like a user, so
    # no accessibility call waits on it.
    tovrin.activate(tovrin.find("push button", "Add app…"), "SetFocus")
    tap(SPACE)
    dialog = tovrin.find("dialog", "Add app")
    search = tovrin.find("text", "Search", within=dialog)
    wait_for(lambda: focused(search), 30, "the focus in the Add app dialog's search field")
    subprocess.run(["xdotool", "type", "--delay", "40", app_name], timeout=60)
    wait_for(lambda: tovrin.text(search) == app_name, 30, f"{app_name!r} in the search field")
    applications = tovrin.find("list", "Applications", within=dialog)
    tap(DOWN)
    wait_for(lambda: focused(applications), 30, "the focus on the matching application")
    tap(RETURN)
    tovrin.wait_gone("dialog", "Add app")
    row = tovrin.find(None, app_name, showing=True)
    tovrin.activate(tovrin.find("check box", "Send", within=row), "Toggle")
    wait_for(lambda: any(r["autoSubmit"] for r in stored_rules() if r["appName"] == app_name), 10,
             f"the Send rule for {app_name} stored")


FILLER_APPLICATIONS = 400


def install_filler_applications(count):
    """Desktop entries of `count` applications that sort around the real ones, in the user's folder."""
    folder = os.path.join(os.environ["XDG_DATA_HOME"], "applications")
    os.makedirs(folder, exist_ok=True)
    for n in range(count):
        with open(os.path.join(folder, f"org.tovrin.Filler{n}.desktop"), "w") as entry:
            entry.write(f"[Desktop Entry]\nType=Application\nName={'ABCDEFGHIJKLMNOPQRSTUVWXYZ'[n % 26]}"
                        f"filler {n:03}\nExec=true\nStartupWMClass=TovrinFiller{n}\n")


def tap(keycode):
    press_key(keycode)
    release_key(keycode)


def focused(node):
    try:
        return node.getState().contains(pyatspi.STATE_FOCUSED)
    except Exception:
        return False


def click(node):
    x, y, width, height = node.queryComponent().getExtents(0)
    subprocess.run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1"], timeout=10)


def stored_rules():
    try:
        with open(data_path("app-rules.json")) as file:
            return json.load(file)
    except (FileNotFoundError, ValueError):
        return []


def check_rule_from_the_card(test, row, app, run):
    """The card's list and the window in front agree on the application's ID."""
    rule = [r for r in stored_rules() if r["appName"] == "gedit"]
    test.assertEqual([r["bundleID"] for r in rule], [APP_IDS["gedit"]])
    test.assertEqual(history()[0].get("bundleID"), APP_IDS["gedit"])


ROWS = [
    *terminal_rows("xterm"),
    *terminal_rows("xfce4-terminal"),
    *terminal_rows("gnome-terminal"),
    *terminal_rows("konsole"),
    *terminal_rows("alacritty"),
    Row("gedit plain", "gedit"),
    # Firefox opens its menu bar on a lone Alt release: the paste must still land.
    Row("firefox plain", "firefox"),
    # So does Thunderbird's compose window: the text must land in the message body.
    Row("thunderbird plain", "thunderbird"),
    Row("a failed paste into xmessage with a clipboard manager running", "xmessage", pasted=None,
        clipboard_manager=True, check=check_failed_paste),
    Row("a failed paste under a Send rule with a clipboard manager running", "deaf window", send=True, pasted=None,
        clipboard_manager=True, check=check_failed_paste),
    # Last of its run of Tovrin: the rule lives on there.
    Row("gedit with a Send rule added through the per-app card", "gedit", pasted=HEARD + "\n",
        prepare=lambda run: add_rule_through_the_card(run, "gedit"), check=check_rule_from_the_card),
]


# Tovrin ---------------------------------------------------------------------

def data_path(name):
    return os.path.join(os.environ["XDG_DATA_HOME"], "Tovrin", name)


def write_rules(rules):
    with open(data_path("app-rules.json"), "w") as file:
        json.dump([{"appName": r.get("appName", r["bundleID"]), "autoSubmit": r.get("autoSubmit", False),
                    "bundleID": r["bundleID"], "id": str(uuid.uuid4()), "modeID": r.get("modeID", "clean")}
                   for r in rules], file)


def history():
    try:
        with open(data_path("history.json")) as file:
            return json.load(file)
    except (FileNotFoundError, ValueError):
        return []


class TovrinRun:
    """One run of the real program with the settings and rules of a group of rows."""

    def __init__(self, ai, settings, rules):
        self.ai = ai
        write_settings({"onboarded": "true", "showOverlay": "true", "useAppRules": "true",
                        "restoreClipboard": "true", "trailingSpace": "true", "sounds": "false",
                        "aiProvider": "ollama", "aiModel": "test", "aiBaseURL": ai.url, **settings})
        write_rules(rules)
        self.app = App([])
        self._seen = 0

    def mark(self):
        self._seen = len(self.app.output())

    def new_output(self):
        return self.app.output()[self._seen:]

    def stop(self):
        self.app.stop()


def run_config(row):
    """(a key naming the settings, the rules) of the Tovrin run a row needs. Every Send
    row shares one run, with a Send rule for each of their applications."""
    send_apps = sorted({r.app for r in ROWS if r.send})
    rules = [{"bundleID": APP_IDS[app], "autoSubmit": True} for app in send_apps] if row.send else []
    return (json.dumps(row.settings, sort_keys=True), json.dumps(rules + row.rules, sort_keys=True)), rules + row.rules


class Applications(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if "TOVRIN_TEST_MIC_FIFO" not in os.environ:
            missing("the virtual microphone")
        require("xclip")
        installed = subprocess.run([program_path("tests/install-test-model")], capture_output=True, text=True,
                                   timeout=60)
        if installed.returncode != 0:
            raise AssertionError(installed.stderr)
        cls.ai = AIService()
        cls.microphone = LiveMicrophone()
        cls.apps = {}
        cls.run_key = None
        cls.tovrin = None
        cls.started = time.monotonic()

    @classmethod
    def tearDownClass(cls):
        if cls.tovrin:
            cls.tovrin.stop()
        for app in cls.apps.values():
            app.close()
            if getattr(app, "companion", None):
                app.companion.kill()
        cls.microphone.close()
        cls.ai.close()
        print(f"e2e_applications: {time.monotonic() - cls.started:.1f} s", file=sys.stderr)

    def application(self, name):
        if name not in self.apps:
            self.apps[name] = APPLICATIONS[name]().start()
        return self.apps[name]

    def tovrin_for(self, row):
        key, rules = run_config(row)
        if key != self.run_key:
            if self.tovrin:
                self.tovrin.stop()
                type(self).tovrin = None
            type(self).tovrin = TovrinRun(self.ai, row.settings, rules)
            type(self).run_key = key
        return self.tovrin

    def dictate(self, command):
        if command:
            press_key(SHIFT_L)
        press_key(RIGHT_ALT)
        try:
            time.sleep(0.3)
            if command:
                release_key(SHIFT_L)
            self.microphone.play(speech_like_audio(SPEECH_SECONDS))
            self.microphone.wait_until_played(timeout=SPEECH_SECONDS + 30)
            time.sleep(0.3)
        finally:
            release_key(RIGHT_ALT)

    def run_row(self, row):
        app = self.application(row.app)
        run = self.tovrin_for(row)
        manager = None
        owners = [ClipboardOwner(BEFORE)]
        if row.app in PRIMARY_PASTERS and not row.select:
            owners.append(ClipboardOwner(BEFORE_PRIMARY, "primary"))
        try:
            if row.clipboard_manager:
                require("parcellite")
                manager = subprocess.Popen(["parcellite", "-n"], stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL, start_new_session=True)
                time.sleep(1)
            app.activate()
            if isinstance(app, Terminal):
                app.mark()
                if row.select:
                    app.select_word()
                    wait_for(lambda: read_selection("primary") == "selected", 10, "the word selected in PRIMARY")
            if row.prepare:
                row.prepare(run)
                app.activate()
            entries = len(history())
            run.mark()
            self.dictate(row.gesture == "command")
            self.check_row(row, app, run, entries)
        finally:
            if manager:
                manager.kill()
                manager.wait()
            for owner in owners:
                owner.close()

    def check_row(self, row, app, run, entries):
        expected_text = TRANSFORMED if row.gesture == "command" else HEARD
        wait_for(lambda: len(history()) > entries, 30, "the history entry")
        self.assertIn(expected_text, [entry["text"] for entry in history()])
        if row.pasted is None:
            run.app.find("label", NOT_PASTED, timeout=15)
        elif isinstance(app, Terminal):
            app.wait_for_bytes(row.pasted.encode())
        else:
            app.wait_for_text(row.pasted)
        time.sleep(1.5)
        if isinstance(app, Terminal):
            self.assertEqual(app.received(), row.pasted.encode())
            self.assertEqual(app.signals(), [])
        if row.pasted is not None:
            self.assertEqual(read_selection("clipboard"), BEFORE)
            if row.app in PRIMARY_PASTERS and not row.select:
                self.assertEqual(read_selection("primary"), BEFORE_PRIMARY)
        if row.check:
            row.check(self, row, app, run)

    def test_rows(self):
        # Rows that need the same settings run together: Tovrin restarts only between groups.
        order = []
        for row in ROWS:
            if run_config(row)[0] not in order:
                order.append(run_config(row)[0])
        only = re.compile(os.environ.get("TOVRIN_E2E_ROWS", ""))  # e.g. "gnome-terminal|xterm plain"
        for row in sorted(ROWS, key=lambda row: order.index(run_config(row)[0])):
            if not only.search(row.name):
                continue
            with self.subTest(row.name):
                began = time.monotonic()
                try:
                    self.run_row(row)
                    print(f"e2e_applications: {row.name}: ok ({time.monotonic() - began:.1f} s)", file=sys.stderr)
                except Exception as error:
                    print(f"e2e_applications: {row.name}: FAILED ({error})", file=sys.stderr)
                    raise


if __name__ == "__main__":
    unittest.main()
