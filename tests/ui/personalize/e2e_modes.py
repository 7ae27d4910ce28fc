# test-needs: x11 atspi
"""The real `tovrin -demo`: the Modes page shows the built-in modes with the
default marked, a mode made in the editor appears as a card that can be made
the default, and deleting it removes the card and gives the default back to Clean."""
import unittest

import pyatspi

from atspi_driver import App, wait_for

BUILT_IN = ["Clean", "Verbatim", "Polished", "Email", "Message", "Notes", "Developer"]


def open_modes(app):
    window = app.find("frame", "Tovrin")
    rows = {child.name: child for child in app.find("list", "Panes", within=window)}
    app.activate(rows["Modes"], "Toggle")
    detail = app.find(None, "Detail", within=window)
    app.find("label", "Modes", within=detail, showing=True)
    return detail


def card(app, detail, name):
    """The mode card itself (the card carries the mode's name; so does its title label)."""
    return app.find(None, name, within=detail, showing=True)


class ModesPage(unittest.TestCase):
    def test_new_mode_becomes_the_default_and_is_deleted(self):
        with App(["-demo"]) as app:
            detail = open_modes(app)
            card(app, detail, "Developer")  # the last card: the grid is built
            showing = {}
            for node in app.find_all(None, None, within=detail, showing=True):
                showing.setdefault(node.name, node)
            for name in BUILT_IN:
                self.assertIn(name, showing, app.report(detail))
            self.assertEqual(showing["Clean"].description, "Default", app.report(detail))
            self.assertFalse(app.find_all("push button", "Edit Clean", within=detail), "built-in modes are not edited")

            app.activate(app.find("push button", "New mode", within=detail, showing=True))
            editor = app.find(None, "Mode editor", showing=True)
            app.find("text", "Name", within=editor).queryEditableText().setTextContents("Standup notes")
            app.find("text", "Instructions for the AI", within=editor).queryEditableText().setTextContents(
                "Turn this into three bullet points.")
            app.activate(app.find("push button", "Save", within=editor))
            app.wait_gone(None, "Mode editor")

            app.find("push button", "Edit Standup notes", within=detail, showing=True)
            new_card = card(app, detail, "Standup notes")
            # Screen readers see the cards as radio buttons, pressed to choose the default.
            self.assertEqual(new_card.getRoleName(), "radio button")
            self.assertFalse(new_card.getState().contains(pyatspi.STATE_CHECKED))
            app.activate(new_card, "Press")
            wait_for(lambda: card(app, detail, "Standup notes").description == "Default", what="the new default")
            self.assertEqual(card(app, detail, "Clean").description, "", app.report(detail))
            self.assertTrue(card(app, detail, "Standup notes").getState().contains(pyatspi.STATE_CHECKED))

            app.activate(app.find("push button", "Edit Standup notes", within=detail, showing=True))
            editor = app.find(None, "Mode editor", showing=True)
            app.activate(app.find("push button", "Delete", within=editor))
            app.wait_gone(None, "Mode editor")
            app.wait_gone(None, "Standup notes", within=detail)
            wait_for(lambda: card(app, detail, "Clean").description == "Default", what="Clean to be the default again")


if __name__ == "__main__":
    unittest.main()
