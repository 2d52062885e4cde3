"""A screen reader, Orca, in the same private session as the game: what it says when Tab
reaches a hidden field, when a game ends while nothing has the focus, and when a letter in a
field is reported.
    tst_orca.py path/to/krellum"""

import sys
import unittest

import session
from session import Atspi, Desktop, ScreenReader, wait_for

KRELLUM = None
TAB, SPACE, RETURN = 0xff09, 0x20, 0xff0d


class BothOrcasHeardAlike(unittest.TestCase):
    """What Orca 43 and Orca 48 said in the same places, brought to one form; and what one of
    them would say with a name, a role or the score missing, which must not match."""

    def test_one_form(self):
        heard = ScreenReader.heard
        for older, newer in (
                (["Start push button."], ["Start button."]),
                (["Krellum frame."], ["Krellum frame"]),
                (["notification Game over. Score: 13."], ["notification", "Game over. Score: 13"]),
                (["alert Krellum.", "OK push button."], ["alert Krellum.", "OK button."])):
            with self.subTest(said=older):
                self.assertEqual(heard(older), heard(newer))
                self.assertTrue(ScreenReader.begins(heard(newer), older[-1]))
        for said, expected in (
                (["Start."], "Start button"),
                (["button."], "Start button"),
                (["notification", "Game over."], "notification Game over. Score: 13"),
                (["Game over. Score: 13"], "notification Game over. Score: 13"),
                (["notification Game over. Score: 1"], "notification Game over. Score: 13")):
            with self.subTest(said=said):
                self.assertFalse(ScreenReader.begins(heard(said), expected))


class ScreenReaderHears(unittest.TestCase):
    def start(self):
        """The game under a window manager, and Orca once it has read where the focus is (it
        hears keys and events from then on)."""
        d = Desktop(KRELLUM, window_manager=True)
        self.addCleanup(d.close)
        d.start_game()
        reader = ScreenReader()
        self.addCleanup(reader.close)
        reader.wait_to_say("Start button")
        return d, reader

    def test_field_names_and_the_games_end(self):
        d, reader = self.start()

        start, asteroid = d.find(Atspi.Role.PUSH_BUTTON, "Start"), d.find(Atspi.Role.IMAGE, "Asteroid")
        # Tab goes round the hidden fields, each said by its name, and back to Start. Each is
        # waited for, as Orca drops what it has not yet said when the focus moves on.
        for name, o in [(name, d.field(name)) for name in
                        ("Asteroid speed", "Planet speed", "Spare field", "Speed cap raise")] + [
                            ("Start button", start)]:
            with self.subTest(focus=name):
                heard = len(reader.said())
                d.key(TAB)
                wait_for(lambda: d.focused(o), what=f"the focus on {name}")
                reader.wait_to_say(name if o is start else f"{name} text", since=heard)
        # Space on Start plays; one hit by action, then the objects are left to land until the
        # fifth fault ends the game. The first label is the score line.
        d.key(SPACE)
        wait_for(lambda: d.showing(asteroid), what="the asteroid after Start")
        d.press(asteroid)
        self.assertEqual(d.text("Hits"), "1")
        wait_for(lambda: d.find(Atspi.Role.LABEL).get_name() != "Score: 0", seconds=90,
                 what="the game's end")
        score = d.find(Atspi.Role.LABEL).get_name()
        self.assertEqual(score, f"Score: {int(d.text('Time')) + 2}")
        # Start let go of the focus as it disabled itself: nothing has it at the end.
        self.assertEqual([o.get_name() for o in d.objects() if d.focused(o)], [])
        reader.wait_to_say(f"notification Game over. {score}")
        # Said once: counted again once Orca has ended and all it wrote is read.
        said = reader.stop()
        self.assertEqual([s for s in said if "Game over" in s], [f"notification Game over. {score}"])

    def test_error_report_read(self):
        d, reader = self.start()
        asteroid = d.find(Atspi.Role.IMAGE, "Asteroid")
        d.key(SPACE)
        wait_for(lambda: d.showing(asteroid), what="the asteroid after Start")
        # In play Tab reaches the asteroid's speed, and a letter typed there is reported by the
        # next tick: Orca reads the report, its message and its button.
        heard = len(reader.said())
        d.key(TAB)
        wait_for(lambda: d.focused(d.field("Asteroid speed")), what="the focus on the asteroid's speed")
        reader.wait_to_say("Asteroid speed text", since=heard)
        heard = len(reader.said())
        d.key(ord("x"))
        wait_for(d.report, what="the error report")
        reader.wait_to_say("OK button", since=heard)
        said = reader.said()[heard:]
        self.assertIn("alert Krellum", said)
        self.assertIn("'x' is not a valid integer value", said)
        # OK gives the field back with its letter, and Orca says so.
        heard = len(reader.said())
        d.key(RETURN)
        wait_for(lambda: d.report() is None, what="the report to close")
        reader.wait_to_say("Asteroid speed text", since=heard)
        self.assertIn("x selected", reader.said()[heard:])


if __name__ == "__main__":
    session.on_private_bus(sys.argv)
    KRELLUM = sys.argv.pop(1)
    result = unittest.main(verbosity=2, warnings="ignore", exit=False).result
    # A test is skipped only where Orca cannot be kept apart from another: ctest is told so.
    sys.exit(1 if not result.wasSuccessful() else 77 if result.skipped else 0)
