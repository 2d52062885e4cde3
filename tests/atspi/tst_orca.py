"""A screen reader, Orca, in the same private session as the game: what it says when Tab
reaches a hidden field, and when a game ends while nothing has the focus.
    tst_orca.py path/to/krellum"""

import sys
import unittest

import session
from session import Desktop, ScreenReader, wait_for

KRELLUM = None
TAB, SPACE = 0xff09, 0x20


class ScreenReaderHears(unittest.TestCase):
    def test_field_names_and_the_games_end(self):
        d = Desktop(KRELLUM, window_manager=True)
        self.addCleanup(d.close)
        d.start_game()
        reader = ScreenReader()
        self.addCleanup(reader.close)
        # As it starts, Orca reads where the focus is; it hears keys and events from then on.
        reader.wait_to_say("Start push button")

        start, asteroid = d.find("push button", "Start"), d.find("image", "Asteroid")
        # Tab goes round the hidden fields, each said by its name, and back to Start. Each is
        # waited for, as Orca drops what it has not yet said when the focus moves on.
        for name, o in [(name, d.field(name)) for name in
                        ("Asteroid speed", "Planet speed", "Spare field", "Speed cap raise")] + [
                            ("Start push button", start)]:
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
        wait_for(lambda: d.find("label").get_name() != "Score: 0", seconds=90, what="the game's end")
        score = d.find("label").get_name()
        self.assertEqual(score, f"Score: {int(d.text('Time')) + 2}")
        # Start let go of the focus as it disabled itself: nothing has it at the end.
        self.assertEqual([o.get_name() for o in d.objects() if d.focused(o)], [])
        reader.wait_to_say(f"notification Game over. {score}.")
        # Said once: counted again once Orca has ended and all it wrote is read.
        said = reader.stop()
        self.assertEqual([s for s in said if "Game over" in s], [f"notification Game over. {score}."])


if __name__ == "__main__":
    session.on_private_bus(sys.argv)
    KRELLUM = sys.argv.pop(1)
    unittest.main(verbosity=2, warnings="ignore")
