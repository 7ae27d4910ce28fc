# test-needs: x11 atspi
"""The real `tovrin -demo` from the keyboard alone: on every pane, Tab goes from
the pane list through the pane's controls and back to the pane list within a
bounded number of presses (no control keeps the keys), and each stop draws its
focus inside its own bounds; the History menu ("⋯") is in the accessibility
tree while it is open."""
import subprocess
import sys
import unittest

import pyatspi

from atspi_driver import App, NotFound, wait_for
from screen_pixels import Screen

PANES = ["Home", "History", "Files", "Dictionary", "Snippets", "Modes", "Models", "Settings"]
# Far more stops than any pane has: a walk that does not come back within them is trapped.
MOST_STOPS = 80
# Containers whose children are rows, never controls that take the focus themselves.
ROW_HOLDERS = {"list", "list box", "table", "tree", "tree table"}


def press(key):
    subprocess.run(["xdotool", "key", key], capture_output=True, timeout=20)


def states(node):
    try:
        return node.getState()
    except Exception:  # gone while we looked
        return None


def has_state(node, state):
    found = states(node)
    return found is not None and found.contains(state)


def focused_in(root):
    """The control with the keyboard focus under `root`: the outermost focused node."""
    stack = [root]
    while stack:
        node = stack.pop()
        found = states(node)
        if found is None:
            continue
        if found.contains(pyatspi.STATE_FOCUSED):
            return node
        if node is not root and not found.contains(pyatspi.STATE_SHOWING):
            continue
        try:
            if node.getRoleName() in ROW_HOLDERS:
                continue
            children = [node.getChildAtIndex(i) for i in range(node.childCount)]
        except Exception:
            continue
        stack.extend(child for child in reversed(children) if child is not None)
    return None


def extents(node):
    return tuple(node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))


def describe(node):
    try:
        return f"{node.getRoleName()} {node.name!r} at {extents(node)}"
    except Exception:
        return "(a node that went away)"


class Keyboard(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.app = App(["-demo"])
        cls.window = cls.app.find("frame", "Tovrin")
        cls.panes = cls.app.find("list", "Panes", within=cls.window)
        cls.screen = Screen()
        # The keys go to the main window.
        window_ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(cls.app.process.pid)],
                                    capture_output=True, text=True, timeout=20).stdout.split()
        for window_id in window_ids:
            subprocess.run(["xdotool", "windowactivate", "--sync", window_id], capture_output=True, timeout=20)

    @classmethod
    def tearDownClass(cls):
        cls.app.stop()

    def report(self):
        return self.app.report(self.window)

    def open_pane(self, pane):
        rows = {child.name: child for child in self.panes}
        self.app.activate(rows[pane], "Toggle")
        wait_for(lambda: has_state(rows[pane], pyatspi.STATE_SELECTED), what=f"{pane} selected")
        self.panes.queryComponent().grabFocus()
        wait_for(lambda: has_state(self.panes, pyatspi.STATE_FOCUSED), what="the focus on the pane list")

    def is_pane_list(self, node):
        return node is not None and (node.path == self.panes.path or
                                     (node.parent is not None and node.parent.path == self.panes.path))

    def changes(self, place, picture, timeout=10):
        """Whether the screen inside `place` comes to differ from `picture` there."""
        try:
            return wait_for(lambda: self.screen.grab().region(*place) != picture.region(*place), timeout=timeout,
                            what="a change on the screen")
        except NotFound:
            return False

    def walk(self, pane):
        """Tabs from the pane list round to it again; the stops, and those that showed nothing.

        A stop shows its focus when its pixels change as the focus comes, or else (the page
        scrolled it onto the place of a stop just as focused) when they differ from what they
        become once the focus has left it, wherever it is then."""
        self.open_pane(pane)
        stops, unseen = [], []
        previous, doubtful = self.panes, None
        before = self.screen.grab()
        for _ in range(MOST_STOPS):
            press("Tab")
            try:
                stop = wait_for(lambda: (node := focused_in(self.window)) is not None
                                and node.path != previous.path and node, timeout=20,
                                what="the focus to move on")
            except NotFound:
                print(f"e2e_keyboard: {pane}: Tab does not leave {describe(previous)}", file=sys.stderr, flush=True)
                self.fail(f"{pane}: Tab does not leave {describe(previous)} (after {len(stops)} stops: "
                          f"{[describe(s) for s in stops]})\n{self.report()}")
            if doubtful is not None:
                # The stop as it looked focused, against how it looks now, wherever it moved.
                node, focused = doubtful
                now = extents(node)
                try:
                    wait_for(lambda: self.screen.grab().region(*now) != focused, timeout=10, what="a change")
                except NotFound:
                    unseen.append(describe(node))
                doubtful = None
            if self.is_pane_list(stop):
                return stops, unseen
            stops.append(stop)
            place = extents(stop)
            if not self.changes(place, before):
                doubtful = (stop, self.screen.grab().region(*place))
            before = self.screen.grab()
            previous = stop
        self.fail(f"{pane}: Tab did not come back to the pane list within {MOST_STOPS} presses: "
                  f"{[describe(s) for s in stops]}\n{self.report()}")

    def test_tab_goes_round_every_pane_and_each_stop_shows(self):
        for pane in PANES:
            with self.subTest(pane=pane):
                stops, unseen = self.walk(pane)
                # Said at once: a run that ends on its time limit still tells how far it got.
                print(f"e2e_keyboard: {pane}: {len(stops)} stops; no focus shown on {unseen}", file=sys.stderr,
                      flush=True)
                self.assertTrue(stops, f"{pane}: Tab never entered the pane")
                self.assertEqual(unseen, [], f"{pane}: stops that show no focus")

    def test_the_history_menu_is_in_the_tree_while_open(self):
        self.open_pane("History")
        detail = self.app.find(None, "Detail", within=self.window)
        button = self.app.find(None, "History menu", within=detail, showing=True)
        # Opened from the keyboard, as a user does: an accessibility call would wait on the open menu.
        # The button comes before the search field.
        search = self.app.find("text", "Search dictations", within=detail, showing=True)
        search.queryComponent().grabFocus()
        wait_for(lambda: has_state(search, pyatspi.STATE_FOCUSED), what="the focus in the search field")
        press("shift+Tab")
        wait_for(lambda: has_state(button, pyatspi.STATE_FOCUSED), what="the focus on the menu button")
        press("space")
        try:
            menu = wait_for(self.open_menu, what="the open History menu")
            names = [child.name for child in menu]
            for wanted in ("Export as Markdown…", "Export as JSON…", "Clear history…"):
                self.assertIn(wanted, names)
        finally:
            press("Escape")
        wait_for(lambda: self.open_menu() is None, what="the menu to close")

    def open_menu(self):
        for node in self.app.root:
            if node is not None and node.getRoleName() in ("menu", "popup menu") and node.name == "History menu" \
                    and has_state(node, pyatspi.STATE_SHOWING):
                return node
        return None


if __name__ == "__main__":
    unittest.main()
