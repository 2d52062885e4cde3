"""The game played and probed from outside over the accessibility bus, as a screen reader,
switch access or any other client in the session reaches it: what it is told, a whole game
played by actions alone, and the window's own rules holding for the bus as for the mouse and
the keys.
    tst_atspi.py path/to/krellum"""

import sys
import time
import unittest

import session
from session import INT_MAX, Atspi, Desktop, pump, wait_for

KRELLUM = None


class AccessiblePlay(unittest.TestCase):
    def setUp(self):
        self.d = Desktop(KRELLUM)
        self.addCleanup(self.d.close)
        self.d.start_game()

    def open_report(self, field, text="x"):
        """Types a letter into a hidden field over the bus; its timer's next tick reports it."""
        Atspi.EditableText.set_text_contents(self.d.field(field), text)
        return wait_for(self.d.report, what="the error report")

    def test_names_labels_and_memo(self):
        d = self.d
        # The hidden fields say what they hold, and a screen reader reads them by name.
        for name in ("Asteroid speed", "Planet speed", "Spare field", "Speed cap raise"):
            with self.subTest(field=name):
                self.assertEqual(d.text(name), "0")
        # The counters are labelled by the captions before them, and the captions name them.
        for field, caption in (("Time", "Time:"), ("Hits", "Hits:"), ("Faults", "Faults:")):
            with self.subTest(field=field):
                label = d.find(Atspi.Role.LABEL, caption)
                by = {r.get_relation_type(): r.get_target(0) for r in d.field(field).get_relation_set()}
                of = {r.get_relation_type(): r.get_target(0) for r in label.get_relation_set()}
                self.assertEqual(by[Atspi.RelationType.LABELLED_BY].get_name(), caption)
                self.assertEqual(of[Atspi.RelationType.LABEL_FOR].get_name(), field)
        # The memo shows its lines and has no scroll bars, since none is ever shown.
        self.assertEqual(d.memo().get_child_count(), 0)
        self.assertIn("Max 5 Hits.!!", d.text(d.memo()))
        for name in ("Asteroid", "Planet"):
            with self.subTest(object=name):
                self.assertIn("press", [a.lower() for a in d.actions(d.find(Atspi.Role.IMAGE, name))])

    def test_disabled_boxes_take_no_text(self):
        d = self.d
        edits = [
            ("set", lambda o: Atspi.EditableText.set_text_contents(o, "4")),
            ("insert", lambda o: Atspi.EditableText.insert_text(o, 0, "41", 2)),
            ("delete", lambda o: Atspi.EditableText.delete_text(o, 0, 1)),
        ]
        boxes = [("Time", d.field("Time")), ("Hits", d.field("Hits")), ("Faults", d.field("Faults")),
                 ("memo", d.memo())]
        for box, o in boxes:
            before = d.text(o)
            for edit, call in edits:
                with self.subTest(box=box, edit=edit):
                    call(o)
                    self.assertEqual(d.text(o), before)
        # An enabled hidden field takes text from the bus as it does from the keyboard.
        Atspi.EditableText.set_text_contents(d.field("Spare field"), "12")
        self.assertEqual(d.text("Spare field"), "12")
        Atspi.EditableText.insert_text(d.field("Spare field"), 1, "3", 1)
        self.assertEqual(d.text("Spare field"), "132")

    def test_huge_offsets_answered_at_once(self):
        d = self.d
        rss = d.rss_kib()

        def rect(e):
            return (e.x, e.y, e.width, e.height)

        for box, o in (("Spare field", d.field("Spare field")), ("Faults", d.field("Faults")),
                       ("memo", d.memo())):
            with self.subTest(box=box):
                started = time.monotonic()
                extents = Atspi.Text.get_range_extents(o, -1, INT_MAX, Atspi.CoordType.SCREEN)
                # An end of -1 is the text's end.
                to_end = Atspi.Text.get_range_extents(o, 0, -1, Atspi.CoordType.SCREEN)
                whole = Atspi.Text.get_range_extents(o, 0, Atspi.Text.get_character_count(o),
                                                     Atspi.CoordType.SCREEN)
                Atspi.EditableText.insert_text(o, INT_MAX, "x", 1)
                Atspi.EditableText.insert_text(o, 0, "y", INT_MAX)
                Atspi.EditableText.delete_text(o, -INT_MAX, INT_MAX)
                Atspi.Text.get_text(o, -INT_MAX, INT_MAX)
                # No range is known inside a rectangle, and the client is told so at once.
                self.assertEqual(Atspi.Text.get_bounded_ranges(
                    o, 0, 0, INT_MAX, INT_MAX, Atspi.CoordType.SCREEN, Atspi.TextClipType.NONE,
                    Atspi.TextClipType.NONE), [])
                self.assertLess(time.monotonic() - started, 1.0)
                # The range clamped to the text, and the range to its end, are the text's own extent.
                self.assertEqual({"clamped": rect(extents), "to the end": rect(to_end)},
                                 {"clamped": rect(whole), "to the end": rect(whole)})
        # The enabled field took the two letters where the text ends and begins, one each, and
        # then lost its whole text; the disabled ones took nothing.
        self.assertEqual(d.text("Spare field"), "")
        self.assertEqual(d.text("Faults"), "0")
        self.assertLess(d.rss_kib() - rss, 20 * 1024)

    def test_commands_refused_while_report_open(self):
        d = self.d
        start, asteroid = d.find(Atspi.Role.PUSH_BUTTON, "Start"), d.find(Atspi.Role.IMAGE, "Asteroid")
        new = d.find(Atspi.Role.MENU_ITEM, "New")
        Atspi.EditableText.set_text_contents(d.field("Spare field"), "7")
        report = self.open_report("Planet speed")
        self.assertIn("'x' is not a valid integer value.", [o.get_name() for o in d.objects(report)])
        # Start, New, a typed text and a focus moved are refused while the report is open ...
        d.press(start)
        d.press(new)
        Atspi.EditableText.set_text_contents(d.field("Spare field"), "9")
        Atspi.Component.grab_focus(d.field("Spare field"))
        pump(0.5)
        self.assertTrue(d.sensitive(start))
        self.assertFalse(d.showing(asteroid))
        self.assertEqual(d.text("Planet speed"), "x")
        self.assertEqual(d.text("Spare field"), "7")
        # ... and the report's own button is not: OK closes it, Start has the focus again, and
        # Start then plays.
        d.press(d.find(Atspi.Role.PUSH_BUTTON, "OK", report))
        wait_for(lambda: d.report() is None, what="the report to close")
        wait_for(lambda: d.focused(start), what="the focus back on Start")
        self.assertFalse(d.focused(d.field("Spare field")))
        Atspi.EditableText.set_text_contents(d.field("Planet speed"), "0")
        d.press(start)
        wait_for(lambda: d.showing(asteroid), what="the asteroid after Start")
        self.assertFalse(d.sensitive(start))
        # In play: a press on the asteroid is refused while a report is open, counted after.
        self.open_report("Asteroid speed")
        d.press(asteroid)
        d.press(new)
        pump(0.3)
        self.assertEqual(d.text("Hits"), "0")
        self.assertTrue(d.showing(asteroid))
        d.press(d.find(Atspi.Role.PUSH_BUTTON, "OK", d.report()))
        wait_for(lambda: d.report() is None, what="the report to close")
        Atspi.EditableText.set_text_contents(d.field("Asteroid speed"), "8")
        d.press(asteroid)
        self.assertEqual(d.text("Hits"), "1")

    def test_whole_game_by_actions(self):
        d = self.d
        heard = []

        def shown(event):
            if event.detail1 and event.source.get_role() == Atspi.Role.NOTIFICATION:
                heard.append(event.source.get_name())

        listener = Atspi.EventListener.new(shown)
        listener.register("object:state-changed:showing")
        self.addCleanup(listener.deregister, "object:state-changed:showing")

        start = d.find(Atspi.Role.PUSH_BUTTON, "Start")
        asteroid, planet = d.find(Atspi.Role.IMAGE, "Asteroid"), d.find(Atspi.Role.IMAGE, "Planet")
        # A hidden object refuses the press, as it takes no click.
        d.press(asteroid)
        self.assertEqual(d.text("Hits"), "0")

        d.press(start)
        wait_for(lambda: d.showing(asteroid) and d.showing(planet), what="both objects after Start")
        wait_for(lambda: d.text("Time") != "0", what="the clock")
        for hits, target in enumerate((asteroid, asteroid, planet), start=1):
            d.press(target)
            self.assertEqual(d.text("Hits"), str(hits))
        # Left alone, the objects land until the fifth fault ends the game.
        # The first label is the score line.
        wait_for(lambda: d.find(Atspi.Role.LABEL).get_name() != "Score: 0", seconds=90,
                 what="the game's end")
        score = d.find(Atspi.Role.LABEL).get_name()
        seconds = int(d.text("Time"))
        self.assertEqual(score, f"Score: {seconds + 2 * 3}")
        self.assertGreaterEqual(int(d.text("Faults")), 5)
        wait_for(lambda: heard, what="the announcement of the game's end")
        self.assertEqual(heard, [f"Game over. {score}"])
        # Exit by its action ends the program cleanly.
        d.press(d.find(Atspi.Role.MENU_ITEM, "Exit"))
        self.assertEqual(d.game.wait(timeout=30), 0)


if __name__ == "__main__":
    session.on_private_bus(sys.argv)
    KRELLUM = sys.argv.pop(1)
    unittest.main(verbosity=2, warnings="ignore")
