"""`cmake --install` puts the program, its desktop file and its icon in place,
and the desktop file passes desktop-file-validate."""
import configparser
import os
import shutil
import subprocess
import tempfile
import unittest

BUILD = os.environ["TOVRIN_BUILD_DIR"]


class Install(unittest.TestCase):
    def test_install_puts_the_launcher_in_place(self):
        validator = shutil.which("desktop-file-validate")
        if not validator:
            if os.environ.get("CI") == "true":
                self.fail("desktop-file-validate is missing (package desktop-file-utils)")
            raise unittest.SkipTest("desktop-file-validate is missing")
        with tempfile.TemporaryDirectory() as prefix:
            done = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], capture_output=True, text=True,
                                  timeout=120)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            self.assertTrue(os.access(os.path.join(prefix, "bin", "tovrin"), os.X_OK))
            entry = os.path.join(prefix, "share", "applications", "tovrin.desktop")
            icon = os.path.join(prefix, "share", "icons", "hicolor", "scalable", "apps", "tovrin.svg")
            self.assertTrue(os.path.isfile(icon))

            checked = subprocess.run([validator, entry], capture_output=True, text=True, timeout=20)
            self.assertEqual((checked.returncode, checked.stdout + checked.stderr), (0, ""))

            parser = configparser.ConfigParser(interpolation=None)
            parser.optionxform = str
            parser.read(entry, encoding="utf-8")
            values = parser["Desktop Entry"]
            self.assertEqual(values["Exec"], "tovrin")
            self.assertEqual(values["Icon"], "tovrin")
            self.assertEqual(values["Name"], "Tovrin")
            self.assertEqual(values["StartupNotify"], "true")


if __name__ == "__main__":
    unittest.main()
