"""Thunderbird's compose window as a dictation target.

Thunderbird runs on a private profile with one account and one identity (it
opens no compose window without an identity); the account's server is on
loopback and never checked, so no network is used. The message is opened
with `-compose` with its recipient and subject filled in, so the cursor starts
in the body, which is plain text. What the body holds is read back through the
accessibility tree.
"""
import os
import re

import pyatspi

from atspi_driver import NotFound, application_named, child_named, descendants, is_showing, text, wait_for
from browser_page import GECKO_QUIET_PREFS, gecko_profile
from desktop_apps import Application, scratch_dir, window_name, windows_of_class

SUBJECT = "Dictated note"

# Offline from the start (with -offline): Gecko then opens no connection but
# loopback, whatever a feature below might still try. No default-client
# question, start page, rights notice or in-app notifications; a plain-text
# message with no spelling marks; no autosave. The menu bar keeps its default:
# a lone Alt shows it, which is what the row is about.
THUNDERBIRD_PREFS = GECKO_QUIET_PREFS + """
user_pref("offline.startup_state", 3);
user_pref("offline.autoDetect", false);
user_pref("mail.shell.checkDefaultClient", false);
user_pref("mailnews.start_page.enabled", false);
user_pref("mail.rights.override", true);
user_pref("mail.inappnotifications.enabled", false);
user_pref("mail.spellcheck.inline", false);
user_pref("mail.compose.autosave", false);
user_pref("mail.phishing.detection.enabled", false);
user_pref("mail.accountmanager.accounts", "account1,account2");
user_pref("mail.accountmanager.defaultaccount", "account1");
user_pref("mail.accountmanager.localfoldersserver", "server2");
user_pref("mail.account.account1.identities", "id1");
user_pref("mail.account.account1.server", "server1");
user_pref("mail.account.account2.server", "server2");
user_pref("mail.identity.id1.fullName", "Tovrin Test");
user_pref("mail.identity.id1.useremail", "tovrin@localhost");
user_pref("mail.identity.id1.compose_html", false);
user_pref("mail.identity.id1.valid", true);
user_pref("mail.server.server1.type", "pop3");
user_pref("mail.server.server1.hostname", "127.0.0.1");
user_pref("mail.server.server1.userName", "tovrin");
user_pref("mail.server.server1.name", "Tovrin Test");
user_pref("mail.server.server1.login_at_startup", false);
user_pref("mail.server.server1.check_new_mail", false);
user_pref("mail.server.server2.type", "none");
user_pref("mail.server.server2.hostname", "Local Folders");
user_pref("mail.server.server2.userName", "nobody");
user_pref("mail.server.server2.name", "Local Folders");
"""

EDITABLE_DOCUMENTS = {"document web", "document frame", "document text"}


def body_text(node):
    """The body as typed: non-breaking spaces as spaces, without the trailing line break the editor keeps."""
    return re.sub(r"[\n\ufffc]+$", "", text(node).replace("\xa0", " "))


class Thunderbird(Application):
    """Thunderbird's compose window on a private profile; `body()` is what the message holds."""

    def __init__(self):
        profile = gecko_profile(os.path.join(scratch_dir(), "thunderbird"), THUNDERBIRD_PREFS)
        super().__init__("Thunderbird",
                         ["thunderbird", "--no-remote", "--profile", profile, "-offline", "-compose",
                          f"to='tovrin@localhost',subject='{SUBJECT}',format=text"],
                         "thunderbird", {"MOZ_CRASHREPORTER_DISABLE": "1", "GNOME_ACCESSIBILITY": "1"})
        self._body = None

    def start(self, timeout=90):
        super().start(timeout)
        self.window = wait_for(self._compose_window, timeout, "Thunderbird's compose window")
        self._body = wait_for(self._find_body, timeout, "the message body in the accessibility tree")
        return self

    def _compose_window(self):
        for window in windows_of_class(self.window_class):
            if SUBJECT in window_name(window):
                return window
        return None

    def _find_body(self):
        compose = self._compose_frame()
        if compose is None:
            return None
        for node in descendants(compose):
            try:
                if (node.getRoleName() in EDITABLE_DOCUMENTS and is_showing(node)
                        and node.getState().contains(pyatspi.STATE_EDITABLE)):
                    return node
            except Exception:  # a node that went away while we looked
                continue
        return None

    @staticmethod
    def _compose_frame():
        application = application_named(re.compile("^thunderbird$", re.IGNORECASE))
        return child_named(application, re.compile(re.escape(SUBJECT))) if application is not None else None

    def activate(self):
        """Brings the compose window to the front with the cursor in the body, where Thunderbird puts it."""
        super().activate()
        if not self._body_focused():
            self._body.queryComponent().grabFocus()
        wait_for(self._body_focused, 10, "the cursor in the message body")

    def _body_focused(self):
        try:
            return self._body.getState().contains(pyatspi.STATE_FOCUSED)
        except Exception:
            return False

    def body(self):
        return body_text(self._body)

    def wait_for_text(self, expected, timeout=30):
        try:
            return wait_for(lambda: self.body() == expected, timeout, f"{expected!r} in the message body")
        except NotFound as error:
            raise NotFound(f"{error}; it holds {self.body()!r}") from None

    def close(self):
        # The compose window would ask whether to save the message: nothing of this profile is kept.
        if self.process and self.process.poll() is None:
            os.killpg(self.process.pid, 9)
            self.process.wait()

