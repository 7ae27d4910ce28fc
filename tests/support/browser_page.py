"""Firefox (or any browser) on a loopback page with one text area, as a dictation
target: the page posts what the text area holds to the loopback server on every
change, so a test reads what the browser received without driving the browser."""
import http.server
import os
import threading

from atspi_driver import wait_for
from desktop_apps import Application, scratch_dir

PAGE = b"""<!doctype html><html><head><meta charset="utf-8"><title>Tovrin target</title></head><body>
<textarea id="t" autofocus style="width:90%;height:60%"></textarea>
<script>
const t = document.getElementById("t");
const report = () => fetch("/text", {method: "POST", body: t.value});
t.addEventListener("input", report);
t.focus();
report();
</script></body></html>"""


class TextAreaPage:
    """A loopback server with the page above; `text` is what the text area last held."""

    def __init__(self):
        self.text = None
        page = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(PAGE)))
                self.end_headers()
                self.wfile.write(PAGE)

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                page.text = body.decode("utf-8", errors="replace")
                self.send_response(204)
                self.end_headers()

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"

    def close(self):
        self.server.shutdown()


# What every Gecko program of these tests is told: no first-run reporting, no
# telemetry, no updates, no network probes, so it shows only the window the test
# asked for and reaches no network.
GECKO_QUIET_PREFS = """
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.healthreport.uploadEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.enabled", false);
user_pref("extensions.update.enabled", false);
user_pref("extensions.blocklist.enabled", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
"""

# A profile that opens the page and nothing else: no first-run pages, no
# default-browser question, no network beyond the loopback page.
FIREFOX_PREFS = GECKO_QUIET_PREFS + """
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.tabs.warnOnClose", false);
user_pref("browser.safebrowsing.update.enabled", false);
"""


def gecko_profile(folder, prefs):
    """A profile folder whose user.js holds `prefs`."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "user.js"), "w") as file:
        file.write(prefs)
    return folder


class Firefox(Application):
    """Firefox ESR with a profile of its own, showing the text-area page."""

    def __init__(self):
        self.page = TextAreaPage()
        profile = gecko_profile(os.path.join(scratch_dir(), "firefox"), FIREFOX_PREFS)
        super().__init__("Firefox", ["firefox-esr", "--no-remote", "--new-instance", "--profile", profile,
                                     self.page.url], "firefox-esr", {"MOZ_CRASHREPORTER_DISABLE": "1"})

    def start(self, timeout=90):
        super().start(timeout)
        wait_for(lambda: self.page.text is not None, timeout, "the page loaded in Firefox")
        return self

    def wait_for_text(self, expected, timeout=30):
        return wait_for(lambda: expected in (self.page.text or ""), timeout,
                        f"{expected!r} in Firefox's text area (it holds {self.page.text!r})")

    def close(self):
        super().close()
        self.page.close()
