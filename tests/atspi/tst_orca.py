"""A screen reader, Orca, in the same private session as the game: what it says when Tab
reaches a hidden field, and when a game ends while nothing has the focus.
    tst_orca.py path/to/krellum"""

import sys
import unittest

import session
from session import Atspi, Desktop, ScreenReader, pump, wait_for

KRELLUM = None
TAB, SPACE = 0xff09, 0x20


class ScreenReaderHears(unittest.TestCase):
    def test_field_names_and_the_games_end(self):
        d = Desktop(KRELLUM, window_manager=True)
        self.addCleanup(d.close)
        d.start_game()
        reader = ScreenReader()
        self.addCleanup(reader.close)

        start, asteroid = d.find("push button", "Start"), d.find("image", "Asteroid")
        self.assertTrue(d.focused(start))
        # Tab goes round the hidden fields and back to Start, and Space on Start plays.
        fields = ("Asteroid speed", "Planet speed", "Spare field", "Speed cap raise")
        for name in fields:
            d.key(TAB)
            wait_for(lambda: d.focused(d.field(name)), what=f"the focus in {name}")
            reader.give_time_to_say(f"{name} text")
        d.key(TAB)
        wait_for(lambda: d.focused(start), what="the focus back on Start")
        d.key(SPACE)
        wait_for(lambda: d.showing(asteroid), what="the asteroid after Start")
        d.press(asteroid)
        self.assertEqual(d.text("Hits"), "1")
        # Left alone, the objects land until the fifth fault ends the game. The first label
        # is the score line.
        wait_for(lambda: d.find("label").get_name() != "Score: 0", seconds=90, what="the game's end")
        score = d.find("label").get_name()
        self.assertEqual(score, f"Score: {int(d.text('Time')) + 2}")
        # Start let go of the focus as it disabled itself: nothing has it at the end.
        self.assertEqual([o.get_name() for o in d.objects() if d.focused(o)], [])
        pump(2)

        said = reader.stop()
        for name in fields:
            with self.subTest(field=name):
                self.assertTrue([s for s in said if s.startswith(f"{name} text")], said)
        self.assertIn(f"notification Game over. {score}.", said)


if __name__ == "__main__":
    session.on_private_bus(sys.argv)
    KRELLUM = sys.argv.pop(1)
    unittest.main(verbosity=2, warnings="ignore")
