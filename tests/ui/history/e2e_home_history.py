# test-needs: x11 tray atspi
"""The real `tovrin -demo`, read through its accessibility tree: Home shows
"Recent" with the demo's latest dictations, and History lists the demo's
entries, which a search typed into its field narrows."""
import re
import unittest

from atspi_driver import App, wait_for

LATEST = [
    "Can you move the design review to Thursday?",
    "Refactor the upload handler so it retries three times",
    "Hi Maren,",
    "- Ship the beta to the first ten testers",
]


def entry_names(dictations):
    """The texts of the list's rows (day headings included)."""
    return [child.name for child in dictations if child is not None]


class HomeAndHistory(unittest.TestCase):
    def test_home_shows_the_latest_dictations(self):
        with App(["-demo"]) as app:
            window = app.find("frame", "Tovrin")
            detail = app.find(None, "Detail", within=window)
            app.find("label", "Recent", within=detail, showing=True)
            for start in LATEST:
                app.find("label", re.compile("^" + re.escape(start)), within=detail, showing=True)
            # Only the four newest: the fifth is not on Home.
            self.assertFalse(app.find_all("label", re.compile("^The quarterly numbers"), within=detail),
                             app.report())

    def test_history_lists_the_entries_and_a_search_narrows_them(self):
        with App(["-demo"]) as app:
            window = app.find("frame", "Tovrin")
            panes = app.find("list", "Panes", within=window)
            rows = {child.name: child for child in panes}
            app.activate(rows["History"], "Toggle")
            detail = app.find(None, "Detail", within=window)
            dictations = app.find("list", "Dictations", within=detail, showing=True)
            everything = wait_for(lambda: entry_names(dictations), what="the history's rows")
            for start in LATEST + ["The quarterly numbers look better", "Remind me to call the accountant"]:
                self.assertTrue(any(name.startswith(start) for name in everything), (start, everything))

            search = app.find("text", "Search dictations", within=detail, showing=True)
            search.queryEditableText().setTextContents("MAIL")
            # The Mail entry stays (its application is Mail); the rest have no "mail" anywhere.
            narrowed = wait_for(lambda: (names := entry_names(app.find("list", "Dictations", within=detail)))
                                and len(names) < len(everything) and names, what="the list to narrow")
            self.assertTrue(any(name.startswith("Hi Maren,") for name in narrowed), narrowed)
            self.assertFalse(any(name.startswith("Can you move") for name in narrowed), narrowed)

            search.queryEditableText().setTextContents("zebra")
            app.find("label", "No matches", within=detail, showing=True)


if __name__ == "__main__":
    unittest.main()
