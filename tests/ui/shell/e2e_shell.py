# test-needs: x11 tray atspi
"""The real `tovrin -demo` on a desktop with a system tray: its icon sits in the
tray, the main window's sidebar lists the panes under their section headers,
choosing a pane shows it, closing the window keeps Tovrin running, the tray
window brings it back, a second start raises the first and exits 0, Ctrl+Q in the
tray window quits while the main window is open, and the main window's class is the
one the desktop file names."""
import os
import re
import subprocess
import time
import unittest

from atspi_driver import App, is_showing, program_path, tray_available, wait_for

PANES = ["Home", "History", "Files", "Dictionary", "Snippets", "Modes", "Models", "Settings"]
SIDEBAR = ["Home", "History", "Files", "Personalize", "Dictionary", "Snippets", "Modes", "App", "Models",
           "Settings"]


def run(*command):
    return subprocess.run(command, capture_output=True, text=True, timeout=20).stdout


def window_tree():
    """(window id, parent id) of every window on the display."""
    pairs, parents = [], []
    for line in run("xwininfo", "-root", "-tree").splitlines():
        match = re.match(r"^(\s*)(0x[0-9a-f]+)", line)
        if not match:
            continue
        depth = len(match.group(1)) // 3
        del parents[depth:]
        pairs.append((match.group(2), parents[-1] if parents else None))
        parents.append(match.group(2))
    return pairs


def pid_of(window):
    found = re.search(r"= (\d+)", run("xprop", "-id", window, "_NET_WM_PID"))
    return int(found.group(1)) if found else None


def tray_icon_windows(pid):
    """The program's windows that another program (the tray) has taken in: not
    top-level, carrying _XEMBED_INFO, and not managed by the window manager."""
    root = run("xwininfo", "-root").split("Window id: ")[1].split()[0]
    windows = []
    for window, parent in window_tree():
        if parent in (None, root) or pid_of(window) != pid:
            continue
        properties = run("xprop", "-id", window)
        if "_XEMBED_INFO(" in properties and "WM_STATE(" not in properties:
            windows.append(window)
    return windows


def click_window(window):
    """A click in the middle of the window, as the user's pointer would."""
    info = run("xwininfo", "-id", window)
    x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
    y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
    width = int(re.search(r"Width:\s+(\d+)", info).group(1))
    height = int(re.search(r"Height:\s+(\d+)", info).group(1))
    run("xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2))
    run("xdotool", "click", "1")


def close_main_window(app):
    # As a user closes it: the window manager's Alt+F4.
    subprocess.run(["xdotool", "windowactivate", "--sync", main_window_id(app)], capture_output=True, timeout=20)
    subprocess.run(["xdotool", "key", "alt+F4"], capture_output=True, timeout=20)


def desktop_file_value(key):
    path = os.path.join(os.path.dirname(__file__), "..", "..", "..", "resources", "tovrin.desktop")
    with open(path, encoding="utf-8") as entry:
        for line in entry:
            if line.startswith(key + "="):
                return line.split("=", 1)[1].strip()
    return None


def main_window_id(app):
    ids = run("xdotool", "search", "--all", "--pid", str(app.process.pid), "--name", "^Tovrin$").split()
    assert ids, app.report()
    return ids[-1]


def active_window_pid():
    found = re.search(r"(0x[0-9a-f]+)", run("xprop", "-root", "_NET_ACTIVE_WINDOW"))
    return pid_of(found.group(1)) if found else None


class Shell(unittest.TestCase):
    def setUp(self):
        self.assertTrue(tray_available(), "the desktop has no system tray")

    def test_tray_icon_sits_in_the_tray(self):
        with App(["-demo"]) as app:
            app.find("frame", "Tovrin")
            icons = wait_for(lambda: tray_icon_windows(app.process.pid), what="Tovrin's icon in the tray")
            self.assertTrue(icons, app.report())
            # Launchers match the started window to its desktop file by the window's class.
            wm_class = re.findall(r'"([^"]*)"', run("xprop", "-id", main_window_id(app), "WM_CLASS"))
            self.assertEqual(wm_class[-1:], [desktop_file_value("StartupWMClass")], wm_class)

    def test_sidebar_panes_and_content(self):
        with App(["-demo"]) as app:
            window = app.find("frame", "Tovrin")
            panes = app.find("list", "Panes", within=window)
            names = [child.name for child in panes]
            self.assertEqual(names, SIDEBAR, app.report())
            detail = app.find(None, "Detail", within=window)
            app.find(None, "Home", within=detail)

            rows = {child.name: child for child in panes}
            for title in ["Snippets", "Models", "History", "Settings", "Dictionary"]:
                app.activate(rows[title], "Toggle")
                app.find("label", title, within=detail, showing=True)

    def test_window_closes_to_the_tray_and_a_second_start_raises_it(self):
        with App(["-demo"]) as app:
            window = app.find("frame", "Tovrin")
            wait_for(lambda: is_showing(window), what="the main window on screen")
            close_main_window(app)
            wait_for(lambda: not is_showing(window), what="the main window to close")
            time.sleep(0.5)
            self.assertIsNone(app.process.poll(), "closing the window ended the program")

            second = subprocess.run([program_path(), "-demo"], capture_output=True, timeout=20,
                                    env=dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"))
            self.assertEqual(second.returncode, 0, second.stdout + second.stderr)
            wait_for(lambda: is_showing(app.find("frame", "Tovrin")), what="the main window back on screen")
            wait_for(lambda: active_window_pid() == app.process.pid, what="the main window to be active")
            self.assertIsNone(app.process.poll())

    def test_tray_window_opens_from_the_icon_and_brings_the_window_back(self):
        with App(["-demo"]) as app:
            window = app.find("frame", "Tovrin")
            wait_for(lambda: is_showing(window), what="the main window on screen")
            close_main_window(app)
            wait_for(lambda: not is_showing(window), what="the main window to close")

            icons = wait_for(lambda: tray_icon_windows(app.process.pid), what="Tovrin's icon in the tray")
            click_window(icons[0])
            open_row = app.find("push button", "Open Tovrin", showing=True)
            app.find("push button", "Start dictating", showing=True)
            app.find("push button", "Quit Tovrin", showing=True)
            self.assertFalse(app.find_all("push button", "Check for Updates…"), "no updates in the demo")
            self.assertNotEqual(active_window_pid(), app.process.pid, "the tray window took the active window")

            app.activate(open_row)
            app.wait_gone("push button", "Open Tovrin")
            wait_for(lambda: is_showing(app.find("frame", "Tovrin")), what="the main window back on screen")

    def test_ctrl_q_in_the_tray_window_quits_while_the_main_window_is_open(self):
        with App(["-demo"]) as app:
            window = app.find("frame", "Tovrin")
            wait_for(lambda: is_showing(window), what="the main window on screen")
            icons = wait_for(lambda: tray_icon_windows(app.process.pid), what="Tovrin's icon in the tray")
            click_window(icons[0])
            app.find("push button", "Quit Tovrin", showing=True)
            self.assertTrue(is_showing(window), "the main window stays open")
            run("xdotool", "key", "ctrl+q")
            status = app.process.wait(timeout=20)
            self.assertEqual(status, 0)
            self.assertNotIn("Ambiguous shortcut", app.output())


if __name__ == "__main__":
    unittest.main()
