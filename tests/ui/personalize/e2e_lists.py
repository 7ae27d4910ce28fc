# test-needs: x11 atspi pulse
"""The real `tovrin -demo`: the Dictionary and Snippets panes list the demo's
terms and snippets, and a term added on the Dictionary page changes what the
next dictation writes. The dictation is real: the dictation key held through
XTest, the virtual microphone fed at live pace, a generated Whisper model
(it hears "Hello world" in any audio) and a target window of another process."""
import os
import subprocess
import unittest

from atspi_driver import App, NotFound, missing, open_pane, program_path
from paste_target import PasteTarget
from live_input import LiveMicrophone, hold_dictation_key, speech_like_audio

DEMO_TERMS = [("SnagFrog", "snag frog"), ("Orvelstrand", "orvel strand"), ("Supabase", "super base"),
              ("useEffect", "use effect")]
DEMO_SNIPPETS = [("my email address", "jonas@example.com"), ("calendar link", "https://example.com/jonas/30min")]


class ListsPanes(unittest.TestCase):
    def test_dictionary_and_snippets_list_the_demo_content(self):
        with App(["-demo"]) as app:
            detail = open_pane(app, "Dictionary")
            for term, heard_as in DEMO_TERMS:
                app.find("label", term, within=detail, showing=True)
                app.find("label", heard_as, within=detail, showing=True)
                app.find("push button", f"Remove “{term}”", within=detail, showing=True)

            detail = open_pane(app, "Snippets")
            for trigger, expansion in DEMO_SNIPPETS:
                app.find("label", f"“{trigger}”", within=detail, showing=True)
                app.find("label", expansion, within=detail, showing=True)
            app.find("label", "“standard sign off”", within=detail, showing=True)

    def test_a_term_added_on_the_page_changes_the_dictation(self):
        if "TOVRIN_TEST_MIC_FIFO" not in os.environ:
            missing("the virtual microphone")
        installed = subprocess.run([program_path("tests/install-test-model")], capture_output=True, text=True,
                                   timeout=60)
        self.assertEqual(installed.returncode, 0, installed.stderr)

        with App(["-demo"]) as app, LiveMicrophone() as microphone:
            detail = open_pane(app, "Dictionary")
            target = PasteTarget()
            try:
                hold_dictation_key(microphone, speech_like_audio(2.5))
                target.wait_for_text("Hello world")

                spelling = app.find("text", "Correct spelling, e.g. SnagFrog", within=detail, showing=True)
                heard_as = app.find("text", "Often heard as (optional, comma-separated)", within=detail,
                                    showing=True)
                spelling.queryEditableText().setTextContents("Yellow")
                heard_as.queryEditableText().setTextContents(" hello , ")
                app.activate(app.find("push button", "Add", within=detail, showing=True), "Press")
                app.find("label", "Yellow", within=detail, showing=True)
                app.find("label", "hello", within=detail, showing=True)

                hold_dictation_key(microphone, speech_like_audio(2.5))
                target.wait_for_text("Yellow world")
                self.assertTrue(target.text.startswith("Hello world"), target.text)
            finally:
                target.close()


if __name__ == "__main__":
    unittest.main()
