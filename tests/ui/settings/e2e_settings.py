# test-needs: x11 tray atspi
"""The real `tovrin` through its accessibility tree: in the Settings pane,
turning on "Open Tovrin at login" creates the autostart entry, and turning it
off removes it again; the pane shows the build's version."""
import os
import re
import unittest

from atspi_driver import App, wait_for


def autostart_entry():
    config = os.environ.get("XDG_CONFIG_HOME") or os.path.join(os.environ["HOME"], ".config")
    return os.path.join(config, "autostart", "tovrin.desktop")


class SettingsPane(unittest.TestCase):
    def test_login_toggle_creates_and_removes_the_autostart_entry(self):
        entry = autostart_entry()
        if os.path.exists(entry):
            os.remove(entry)
        with App(["-demo"]) as app:
            window = app.find("frame", "Tovrin")
            panes = app.find("list", "Panes", within=window)
            app.activate({child.name: child for child in panes}["Settings"], "Toggle")
            detail = app.find(None, "Detail", within=window)
            app.find("label", re.compile(r"^Version \d+\.\d+\.\d+ beta$"), within=detail)
            login = app.find("check box", "Open Tovrin at login", within=detail)

            app.activate(login)
            wait_for(lambda: os.path.exists(entry), what="the autostart entry")
            with open(entry, encoding="utf-8") as file:
                contents = file.read()
            self.assertIn("Exec=", contents)
            self.assertIn("tovrin", contents)

            app.activate(login)
            wait_for(lambda: not os.path.exists(entry), what="the autostart entry to go")


if __name__ == "__main__":
    unittest.main()
