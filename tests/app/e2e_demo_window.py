# test-needs: x11 tray atspi
"""`tovrin -demo` on a desktop with a system tray: its main window, named
"Tovrin", is on screen in the accessibility tree."""
import unittest

from atspi_driver import App, is_showing, tray_available


class DemoWindow(unittest.TestCase):
    def test_main_window_is_shown(self):
        self.assertTrue(tray_available(), "the desktop has no system tray")
        with App(["-demo"]) as app:
            window = app.find("frame", "Tovrin")
            self.assertTrue(is_showing(window), app.report())


if __name__ == "__main__":
    unittest.main()
