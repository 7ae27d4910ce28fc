# test-needs: x11 atspi
"""The real `tovrin`, not in demo mode, in a fresh home folder: the first-run
guide opens over the main window, and can be walked to its end: the welcome,
the permissions (the microphone counts as allowed), the recommended model
downloaded through the guide's own card from a loopback server, and the
try-it step with its key picker. After the guide has been finished, the next
start shows no guide."""
import http.server
import os
import subprocess
import tempfile
import threading
import time
import unittest

import pyatspi

from atspi_driver import App, program_path, wait_for


def generated_model(model_id):
    """The bytes of a small generated model for `model_id`, installed into a
    scratch home folder and read back."""
    with tempfile.TemporaryDirectory(dir=os.environ.get("TOVRIN_TEST_TMP")) as scratch:
        env = dict(os.environ, HOME=scratch, XDG_DATA_HOME=os.path.join(scratch, "data"),
                   XDG_CONFIG_HOME=os.path.join(scratch, "config"))
        done = subprocess.run([program_path("tests/install-test-model"), model_id], env=env, capture_output=True,
                              text=True, timeout=60)
        if done.returncode != 0:
            raise AssertionError(f"install-test-model failed: {done.stderr}")
        folder = os.path.join(scratch, "data", "Tovrin", "Models", model_id)
        files = [os.path.join(folder, name) for name in os.listdir(folder)]
        with open(max(files, key=os.path.getsize), "rb") as file:
            return file.read()


class ModelServer:
    """A loopback HTTP server that answers every GET with the same file."""

    def __init__(self, body):
        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def enabled(node):
    return node.getState().contains(pyatspi.STATE_SENSITIVE)


class FirstRunGuide(unittest.TestCase):
    def setUp(self):
        self.server = ModelServer(generated_model("parakeet-v3"))

    def tearDown(self):
        self.server.close()

    def test_the_guide_shows_once_and_can_be_walked_to_its_end(self):
        with App([], env={"TOVRIN_MODEL_BASE_URL": self.server.url}) as app:
            sheet = app.find("dialog", "Welcome guide", showing=True)
            app.find(None, "Talk. It types.", within=sheet, showing=True)
            app.find(None, "Step 1 of 4", within=sheet, showing=True)
            self.assertEqual(app.find_all("push button", "Back", within=sheet, showing=True), [])

            # Permissions: the microphone needs nothing on Linux.
            app.activate(app.find("push button", "Continue", within=sheet, showing=True), "Press")
            app.find("label", "Two permissions", within=sheet, showing=True)
            microphone = app.find(None, "Microphone", within=sheet, showing=True)
            app.find(None, "Allowed", within=microphone, showing=True)
            app.find(None, "Keyboard access", within=sheet, showing=True)
            go_on = app.find("push button", "Continue", within=sheet, showing=True)
            wait_for(lambda: enabled(go_on), what="Continue to be enabled on the permissions step")

            # The model: nothing installed yet, so Continue waits for the download.
            app.activate(go_on, "Press")
            app.find("label", "Get a speech model", within=sheet, showing=True)
            app.find("label", "Parakeet v3", within=sheet, showing=True)
            app.find("label", "Prefer something smaller or another language? Pick any model later in Models.",
                     within=sheet, showing=True)
            go_on = app.find("push button", "Continue", within=sheet, showing=True)
            self.assertFalse(enabled(go_on))
            app.activate(app.find("push button", "Download", within=sheet, showing=True), "Press")
            app.find("label", "Ready. You can add more models later.", within=sheet, showing=True, timeout=60)
            wait_for(lambda: enabled(go_on), what="Continue to be enabled once the model is there")

            # Try it, then done.
            app.activate(go_on, "Press")
            app.find("label", "Try it", within=sheet, showing=True)
            app.find(None, "Right Alt", within=sheet, showing=True)
            app.find("label", "Dictation key", within=sheet, showing=True)
            picker = app.find("combo box", "Dictation key", within=sheet, showing=True)  # named by its label
            self.assertEqual(picker.description, "Right Alt")  # and showing its choice
            app.find(None, "Your first dictation", within=sheet, showing=True)
            app.activate(app.find("push button", "Start using Tovrin", within=sheet, showing=True), "Press")
            app.wait_gone("dialog", "Welcome guide")
            app.find("frame", "Tovrin", showing=True)
            self.assertEqual(app.stop(), 0, app.output())

        with App([]) as app:
            app.find("frame", "Tovrin", showing=True)
            time.sleep(1.5)  # the sheet would open right after the window
            self.assertEqual(app.find_all("dialog", "Welcome guide"), [], app.report())


if __name__ == "__main__":
    unittest.main()
