"""The emulator page's waits without an emulator: a stalled emulator is named as such, a game that fails within its frames of play as the game.

    test_waits.py

A stand-in page answers the frame count from a script of values; the waits
are those of colvpage.console that every emulator test uses, and the stepped
wait of the game checks (harness.emulator.step_until), with the page's own
step of the console's time stood in for.
"""

import unittest
from unittest import mock

from colvpage import console
from colvpage.cdp import CdpError
from colvpage.wait import WaitTimeout
from harness import emulator


class Page:
    """What a wait reads of a page: its errors, its log and the frame counter."""

    def __init__(self, frames):
        self.exceptions, self.console = [], []
        self.frames = frames


class Emulator(console.EmulatorPage):
    def __init__(self, frames):  # no browser, no files: only the waits
        self.page = Page(frames)

    def frames(self):
        value = self.page.frames()
        if isinstance(value, Exception):
            raise value
        return value


def counter(start=1, step=1):
    state = {"frame": start - step}

    def frames():
        state["frame"] += step
        return state["frame"]

    return frames


@mock.patch.object(console, "STALL", 0.3)
class WaitTest(unittest.TestCase):
    def test_the_emulators_own_stops_are_told_apart(self):
        cases = [
            # (frame counter, what the failure must say, its kind)
            (lambda: 100, "the emulator drew no frame for", console.EmulatorStall),
            (lambda: CdpError("no answer"), None, WaitTimeout),  # never answered: no frame seen, no stall
            (iter([100] * 3 + [CdpError("no answer")] * 10**6).__next__, "the emulator did not answer for",
             console.EmulatorStall),
            (lambda: 0, "frames 0 to 0", WaitTimeout),  # not booted: only the deadline ends it
            (counter(), "frames 1 to", WaitTimeout),  # it plays, the condition never comes
        ]
        for frames, says, kind in cases:
            with self.subTest(says=says):
                emu = Emulator(frames)
                with self.assertRaises(kind) as failed:
                    emu.wait(lambda: False, "the piece at the bottom", timeout=1.0)
                self.assertIn("the piece at the bottom", str(failed.exception))
                if says:
                    self.assertIn(says, str(failed.exception))
                self.assertNotIsInstance(failed.exception, console.EmulatorCrash)

    def test_the_crash_signature_ends_a_wait_as_a_crash(self):
        emu = Emulator(counter())
        emu.page.console.append("worker sent an error! ... wait.value.then is not a function")
        with self.assertRaises(console.EmulatorCrash):
            emu.wait(lambda: False, "anything", timeout=1.0)

    def test_frames_of_play_bound_a_game_check(self):
        # The emulator plays 10 frames a look; the piece never arrives.
        emu = Emulator(counter(step=10))
        with mock.patch.object(emulator, "step"), self.assertRaises(AssertionError) as failed:
            emulator.step_until(emu, lambda: None, "the piece at the bottom", 100)
        self.assertNotIsInstance(failed.exception, (WaitTimeout, console.EmulatorStall))
        self.assertIn("the piece at the bottom: not within 100 frames of play", str(failed.exception))
        self.assertIn("last seen: None", str(failed.exception))

    def test_between_two_looks_the_game_plays_a_poll(self):
        events = []
        emu = Emulator(counter())

        def condition():
            events.append("look")
            return events.count("look") == 5

        with mock.patch.object(emulator, "step", lambda _emu, frames: events.append(frames)):
            emulator.step_until(emu, condition, "five looks", 1000)
        self.assertEqual(events, ["look", 4] * 4 + ["look"])

    def test_a_stalled_emulator_in_a_game_check_is_the_emulators(self):
        emu = Emulator(lambda: 100)
        with mock.patch.object(emulator, "step"), self.assertRaises(console.EmulatorStall):
            emulator.step_until(emu, lambda: False, "the piece at the bottom", 1200)


if __name__ == "__main__":
    unittest.main()
