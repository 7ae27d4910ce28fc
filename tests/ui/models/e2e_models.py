# test-needs: x11 atspi
"""The real `tovrin -demo`: the Models pane lists every model of the catalog in
its engine's group, each with its details and the action that fits (none is
downloaded in the test's empty home), and the footer about where models come from."""
import unittest

from atspi_driver import App

PARAKEET = ["Parakeet v3", "Parakeet v2"]
WHISPER = ["Whisper Tiny", "Whisper Base", "Whisper Small", "Distil Large v3", "Large v3 Turbo"]


class ModelsPane(unittest.TestCase):
    def test_the_pane_lists_the_catalog(self):
        with App(["-demo"]) as app:
            window = app.find("frame", "Tovrin")
            panes = app.find("list", "Panes", within=window)
            rows = {child.name: child for child in panes}
            app.activate(rows["Models"], "Toggle")
            detail = app.find(None, "Detail", within=window)
            app.find("label", "Models", within=detail, showing=True)

            for group, models in (("NVIDIA Parakeet", PARAKEET), ("OpenAI Whisper", WHISPER)):
                section = app.find(None, group, within=detail)
                for name in models:
                    card = app.find(None, name, within=section)
                    app.find("label", name, within=card, showing=True)
                    app.find("label", "Size", within=card, showing=True)
                    app.find("push button", "Download", within=card, showing=True)
            self.assertEqual(len(app.find_all("push button", "Download", within=detail, showing=True)),
                             len(PARAKEET) + len(WHISPER), app.report(detail))
            app.find(None, "Recommended", within=detail, showing=True)
            app.find("label", "Models are downloaded once from Hugging Face and then work offline. "
                              "Your audio is never uploaded.", within=detail, showing=True)


if __name__ == "__main__":
    unittest.main()
