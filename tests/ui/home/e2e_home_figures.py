# test-needs: x11 atspi
"""The real `tovrin` over a history already on disk: the window comes up before
the history is read, and once it is, Home's figures and its recent dictations
are those of the whole history."""
import json
import os
import re
import unittest
import uuid
from datetime import datetime, timedelta, timezone

from atspi_driver import App

ENTRIES = 3000
WORDS = 5  # per entry


def data_folder():
    return os.path.join(os.environ["XDG_DATA_HOME"], "Tovrin")


def settings_file():
    return os.path.join(os.environ["XDG_CONFIG_HOME"], "Tovrin", "Tovrin.conf")


def dictation(n):
    date = datetime.now(timezone.utc) - timedelta(minutes=10 * (n + 1))
    text = f"Dictation number {n} said here"
    return {"appName": "Mail", "date": date.strftime("%Y-%m-%dT%H:%M:%SZ"), "duration": 4.0,
            "id": str(uuid.uuid4()).upper(), "modelName": "Parakeet v3", "modeName": "Clean",
            "rawText": text.lower(), "source": "dictation", "text": text}


class HomeFigures(unittest.TestCase):
    def setUp(self):
        os.makedirs(data_folder(), mode=0o700, exist_ok=True)
        os.makedirs(os.path.dirname(settings_file()), exist_ok=True)
        with open(settings_file(), "w", encoding="utf-8") as file:
            file.write("[General]\nonboarded=true\n")
        with open(os.path.join(data_folder(), "history.json"), "w", encoding="utf-8") as file:
            json.dump([dictation(n) for n in range(ENTRIES)], file)

    def test_the_figures_are_those_of_the_whole_history(self):
        with App() as app:
            window = app.find("frame", "Tovrin")
            detail = app.find(None, "Detail", within=window)
            total = f"{ENTRIES * WORDS:,}".replace(",", "[,.\u00a0\u202f ]?")
            app.find(None, re.compile(f"^Words dictated: {total}$"), within=detail)
            app.find("label", re.compile("^Dictation number 0 said here"), within=detail, showing=True)
            self.assertFalse(app.find_all("label", re.compile("^Dictation number 4 said"), within=detail),
                             app.report())


if __name__ == "__main__":
    unittest.main()
