# test-needs: x11 atspi
"""The real `tovrin` with a private home whose lists are on disk, at the main
window's minimum size: a wheel turn over any picker scrolls the page and
changes no setting and no list; long texts (a term with ten variants, a 600-
letter expansion, a 67-letter mode name that is the default mode, dictations
made in it from an app with a 75-letter name) keep every control of every
pane inside the window; a per-app edit and a click on a mode card keep the
focus and the page where they were."""
import hashlib
import json
import os
import re
import subprocess
import time
import unittest
import uuid
from datetime import datetime, timedelta, timezone

import pyatspi

from atspi_driver import App, NotFound, wait_for

LONG_APP = "Extraordinarily" * 5  # 75 letters, no space to wrap at
LONG_MODE = "Quarterly board report for the investors and the supervisory council"[:67]
LONG_TERM = "Pneumonoultramicroscopicsilicovolcanoconiosis"
VARIANTS = [f"variant number {n}" for n in range(1, 11)]
EXPANSION = "x" * 600
PANES = ["Home", "History", "Files", "Dictionary", "Snippets", "Modes", "Models", "Settings"]
CONTROL_ROLES = {"push button", "toggle button", "check box", "combo box", "text"}


def data_folder():
    return os.path.join(os.environ["XDG_DATA_HOME"], "Tovrin")


def settings_file():
    return os.path.join(os.environ["XDG_CONFIG_HOME"], "Tovrin", "Tovrin.conf")


def new_id():
    return str(uuid.uuid4()).upper()


def write_json(name, value):
    with open(os.path.join(data_folder(), name), "w", encoding="utf-8") as file:
        json.dump(value, file, ensure_ascii=False, indent=2)


def read_json(path):
    with open(path, encoding="utf-8") as file:
        return json.load(file)


def app_rule(bundle_id, name, mode_id):
    return {"appName": name, "autoSubmit": False, "bundleID": bundle_id, "id": new_id(), "modeID": mode_id}


def dictation(minutes_ago, app_name):
    date = datetime.now(timezone.utc) - timedelta(minutes=minutes_ago)
    return {"appName": app_name, "date": date.strftime("%Y-%m-%dT%H:%M:%SZ"), "duration": 4.0, "id": new_id(),
            "modelName": "Parakeet v3", "modeName": LONG_MODE, "rawText": "Notes for the board",
            "source": "dictation", "text": "Notes for the board"}


def seed_home():
    os.makedirs(data_folder(), mode=0o700, exist_ok=True)
    os.makedirs(os.path.dirname(settings_file()), exist_ok=True)
    # Every long text in place before the program starts: the long mode is the default one.
    with open(settings_file(), "w", encoding="utf-8") as file:
        file.write("[General]\nonboarded=true\ndefaultModeID=board\n")
    write_json("history.json", [dictation(10 * n, LONG_APP if n % 2 else "Mail") for n in range(1, 5)])
    write_json("dictionary.json", [
        {"heardAs": VARIANTS, "id": new_id(), "term": "SnagFrog"},
        {"heardAs": [], "id": new_id(), "term": LONG_TERM * 2},
    ])
    write_json("snippets.json", [{"expansion": EXPANSION, "id": new_id(), "trigger": "six hundred letters"}])
    write_json("modes.json", [{"builtIn": False, "icon": "sparkle", "id": "board", "name": LONG_MODE,
                               "prompt": "", "removeFillers": True, "summary": ""}])
    write_json("app-rules.json", [
        app_rule("thunderbird", "Thunderbird", "email"),
        app_rule("org.example.long", LONG_APP, "board"),
        app_rule("slack", "Slack", "message"),
        app_rule("code", "Visual Studio Code", "code"),
        app_rule("org.gnome.Terminal", "Terminal", "verbatim"),
    ])


def stored_state():
    """The bytes of the settings file and of every list file."""
    state = {}
    for path in [settings_file()] + [os.path.join(data_folder(), name) for name in
                                     ("dictionary.json", "snippets.json", "modes.json", "app-rules.json")]:
        try:
            with open(path, "rb") as file:
                state[path] = hashlib.sha256(file.read()).hexdigest()
        except FileNotFoundError:
            state[path] = None
    return state


def run(*command):
    return subprocess.run(command, capture_output=True, text=True, timeout=20).stdout


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def centre(node):
    x, y, width, height = extents(node)
    return x + width // 2, y + height // 2


def has_state(node, state):
    try:
        return node.getState().contains(state)
    except Exception:
        return False


def open_pane(app, window, title):
    rows = {child.name: child for child in app.find("list", "Panes", within=window)}
    app.activate(rows[title], "Toggle")
    detail = app.find(None, "Detail", within=window)
    heading = re.compile(r"^Good (morning|afternoon|evening)$") if title == "Home" else title
    app.find("label", heading, within=detail, showing=True)
    return detail


class PagesHoldSteady(unittest.TestCase):
    """One run of the program for all the checks (each leaves the window at its minimum size)."""

    @classmethod
    def setUpClass(cls):
        seed_home()
        cls.app = App([])
        cls.window = cls.app.find("frame", "Tovrin", showing=True)
        try:
            ids = run("xdotool", "search", "--all", "--pid", str(cls.app.process.pid), "--name", "^Tovrin$").split()
            assert ids, cls.app.report()
            # Asked for less, the window manager keeps the window's minimum size.
            run("xdotool", "windowsize", ids[-1], "600", "400")
            wait_for(lambda: extents(cls.window)[2:] == (860, 580), what="the window at its minimum size 860×580")
        except BaseException:
            print(cls.app.report())
            cls.app.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.app.stop()

    def report(self):
        return self.app.report(self.window)

    def inside_window(self, node):
        wx, wy, ww, wh = extents(self.window)
        x, y, width, height = extents(node)
        return wx <= x and x + width <= wx + ww

    def on_screen(self, node):
        wx, wy, ww, wh = extents(self.window)
        x, y, width, height = extents(node)
        return self.app.is_showing(node) and wy <= y and y + height <= wy + wh

    def wheel(self, x, y, button):
        run("xdotool", "mousemove", "--sync", str(x), str(y), "click", str(button))

    def scroll_into_view(self, find):
        """Turns the wheel over the page's right margin until find() is on screen."""
        for _ in range(40):
            node = find()
            if node is not None and self.on_screen(node):
                return node
            wx, wy, ww, wh = extents(self.window)
            if node is None:
                button, notches = 5, 3
            else:
                offset = extents(node)[1] + extents(node)[3] // 2 - (wy + wh // 2)
                button, notches = (5 if offset > 0 else 4), max(1, min(8, abs(offset) // 60))
            run("xdotool", "mousemove", "--sync", str(wx + ww - 30), str(wy + wh // 2),
                "click", "--repeat", str(notches), "--delay", "15", str(button))
            time.sleep(0.1)
        self.fail(f"could not scroll the control into view\n{self.report()}")

    def test_wheel_over_pickers_scrolls_and_changes_nothing(self):
        app = self.app
        for pane in ["Settings", "Modes"]:
            detail = open_pane(app, self.window, pane)
            time.sleep(0.5)  # anything written on opening the pane is written by now
            before = stored_state()
            pickers = app.find_all("combo box", within=detail, showing=True)
            choices = {node.name: node.description for node in pickers}
            self.assertGreaterEqual(len(choices), 3, self.report())
            for picker in pickers:
                self.scroll_into_view(lambda: picker)
                x, y = centre(picker)
                run("xdotool", "mousemove", "--sync", str(x), str(y), "click", "5", "click", "4", "click", "5")

            # The wheel reached the program: the page under the last picker moves.
            start = extents(picker)[1]
            for button in (4, 5):
                self.wheel(x, y, button)
                try:
                    wait_for(lambda: extents(picker)[1] != start, timeout=5)
                    break
                except NotFound:
                    continue
            else:
                self.fail(f"the {pane} page did not scroll under a picker\n{self.report()}")
            time.sleep(1.0)
            self.assertEqual({node.name: node.description for node in pickers}, choices, self.report())
            self.assertEqual(stored_state(), before, f"a wheel turn changed a stored value on {pane}")
            self.assertFalse(any(has_state(node, pyatspi.STATE_FOCUSED) for node in pickers),
                             "a wheel turn gave a picker the focus")

    def test_long_texts_keep_every_control_inside_the_window(self):
        app = self.app
        for pane in PANES:
            detail = open_pane(app, self.window, pane)
            time.sleep(0.3)
            controls = [node for node in app.find_all(None, None, within=detail, showing=True)
                        if node.getRoleName() in CONTROL_ROLES]
            self.assertTrue(controls, self.report())
            outside = [f"{node.getRoleName()} {node.name!r} at {extents(node)}" for node in controls
                       if not self.inside_window(node)]
            self.assertEqual(outside, [], f"{pane}: controls past the window's edge, window {extents(self.window)}")
        # The long texts are there in full for assistive technology.
        detail = open_pane(app, self.window, "Modes")
        app.find("label", LONG_APP, within=detail)
        app.find(None, LONG_MODE, within=detail)
        detail = open_pane(app, self.window, "Snippets")
        expansion = app.find("label", EXPANSION, within=detail)
        self.assertEqual(expansion.description, EXPANSION)

    def test_per_app_edits_and_mode_cards_keep_focus_and_position(self):
        app = self.app
        detail = open_pane(app, self.window, "Modes")

        def slack_send():
            found = [node for node in app.find_all("check box", "Send", within=detail, showing=True)
                     if node.description == "Slack"]
            return found[0] if found else None

        send = slack_send()
        self.assertIsNotNone(send, self.report())
        self.scroll_into_view(lambda: send)
        place = extents(send)
        x, y = centre(send)
        run("xdotool", "mousemove", "--sync", str(x), str(y), "click", "1")
        rules = os.path.join(data_folder(), "app-rules.json")
        wait_for(lambda: any(rule["appName"] == "Slack" and rule["autoSubmit"] for rule in read_json(rules)),
                 what="Slack's rule stored with Send ticked")
        send = slack_send()
        self.assertTrue(has_state(send, pyatspi.STATE_FOCUSED), self.report())
        self.assertEqual(extents(send), place, "ticking Send moved the row")

        # On to its mode picker with the keyboard, and a different mode.
        run("xdotool", "key", "Tab")
        picker = app.find("combo box", "Mode for Slack", within=detail, showing=True)
        wait_for(lambda: has_state(picker, pyatspi.STATE_FOCUSED), what="the focus on Slack's mode picker")
        picker_place = extents(picker)
        run("xdotool", "key", "Down")
        wait_for(lambda: any(rule["appName"] == "Slack" and rule["modeID"] != "message" for rule in read_json(rules)),
                 what="Slack's new mode stored")
        picker = app.find("combo box", "Mode for Slack", within=detail, showing=True)
        self.assertTrue(has_state(picker, pyatspi.STATE_FOCUSED), self.report())
        self.assertEqual(extents(picker), picker_place, "choosing a mode moved the row")
        self.assertEqual(extents(slack_send()), place)

        # A click on the custom mode's card makes it the default and leaves the page where it was.
        card = app.find("radio button", LONG_MODE, within=detail, showing=True)
        self.scroll_into_view(lambda: card)
        card_place = extents(card)
        x, y = centre(card)
        run("xdotool", "mousemove", "--sync", str(x), str(y), "click", "1")
        wait_for(lambda: has_state(card, pyatspi.STATE_CHECKED), what="the clicked card to be the default")
        with open(settings_file(), encoding="utf-8") as file:
            self.assertIn("defaultModeID=board", file.read())
        self.assertEqual(extents(card), card_place, "a click on a mode card scrolled the page")
        self.assertTrue(has_state(card, pyatspi.STATE_FOCUSED), self.report())


if __name__ == "__main__":
    unittest.main()
