"""Console programs of ours booted in the console's emulator: start-up, record, output, clock, pad and the ways out.

Run one case:  test_fixture.py --program build/handheld-psp/tests/platform/psp/console/console-fixture.elf \\
                   --core build/handheld-psp/console-emulator/core --nm mipsel-linux-gnu-nm \\
                   ConsoleFixtureTest.test_boot_output_clock_pad_and_quit_request
"""

import subprocess
import time
import unittest

from harness.emulator import run_booted
from harness.main import ARGS, main

FIXTURE = "fixture: "
EXIT_GAME = "[SCEKERNEL] sceKernelExitGame"


def symbols(program):
    """The program's symbols and their addresses, read with the cross nm."""
    out = subprocess.run([ARGS.nm, program], check=True, capture_output=True, text=True).stdout
    table = {}
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 3:
            table[fields[2]] = int(fields[0], 16)
    return table


def index_of(log, text):
    """The index of the first log entry that contains text; fails if none does."""
    for k, entry in enumerate(log):
        if text in entry:
            return k
    raise AssertionError(f"no log entry contains {text!r}")


class ConsoleFixtureTest(unittest.TestCase):
    def boot(self, checks):
        run_booted(ARGS.program, checks, core_dir=ARGS.core, name=self.id().split(".")[-1])

    def assert_program_ends(self, emu):
        """After the system's exit, the program prints nothing more while the emulator runs on."""
        ended = index_of(emu.log(), EXIT_GAME)
        frames = emu.frames()
        # The fixture prints the clock every emulated second: two seconds of
        # frames with no line from it means it no longer runs.
        emu.wait(lambda: emu.frames() >= frames + 120, "two seconds of frames after the exit")
        after = [e for e in emu.log()[ended + 1 :] if FIXTURE in e]
        self.assertEqual(after, [], "the program went on after sceKernelExitGame")

    def test_boot_output_clock_pad_and_quit_request(self):
        def checks(emu):
            sym = symbols(ARGS.program)
            # The loader took the record and the export entry: global pointer,
            # export table bounds, one function and one variable, the entry point.
            emu.wait_line(r"fixture: threads in main")
            log = emu.log()
            self.assertIn(
                "[LOADER] Module colv: %08x %08x %08x" % (sym["_gp"], sym["__lib_ent_top"], sym["__lib_ent_bottom"]),
                "\n".join(log),
            )
            self.assertIn("Exporting ent 0 named colv, 1 funcs, 1 vars", "\n".join(log))
            self.assertIn("[LOADER] Module entry: %08x (colv 0100)" % sym["_start"], "\n".join(log))

            # Start-up order: the game's place in the constructor table runs
            # first, then the set-up unit's constructor creates "update_thread"
            # (priority 17, 4000 bytes, attributes 0), then "user_main" (32,
            # 256 KiB, user mode) runs main.
            at_init = index_of(log, "fixture: threads at static initialisation:")
            update = index_of(log, "sceKernelCreateThread(update_thread, %08x, 00000011, 4000, 00000000, 00000000)"
                              % sym["_ZL13update_threadjPv"])
            user_main = index_of(log, "sceKernelCreateThread(user_main, ")
            in_main = index_of(log, "fixture: main on user_main priority 32 stack 262144 ")
            self.assertLess(at_init, update)
            self.assertLess(update, user_main)
            self.assertLess(user_main, in_main)
            self.assertIn("00000020, 262144, 80000000, 00000000)", log[user_main])
            self.assertNotIn("update_thread", log[at_init])
            self.assertNotIn("user_main", log[at_init])
            threads = emu.lines(r"fixture: threads in main:(.*)")[0].group(1).split()
            self.assertIn("update_thread/17", threads)
            self.assertIn("user_main/32", threads)
            self.assertRegex(log[in_main], r"argc 1 argv0 \S+console-fixture\.elf$")

            # printf reaches the log through standard output, formatted. The
            # log comes to the page line by line, so each line is waited for.
            self.assertEqual(
                emu.wait_line(r"stdout: (fixture: printf .*)").group(1),
                "fixture: printf [-42|7|4000000000|beef|BEEF|   42|42   |-0042|text|c|%|0x8804000]",
            )
            # 480/272 widened exactly and narrowed back by the runtime's helpers.
            emu.wait_line(r"fixture: widened 3ffc3c3c40000000 back same$")

            # The clock: seconds since 1970, each change one whole second.
            emu.wait(lambda: len(emu.lines(r"fixture: time (\d+)")) >= 4, "four clock readings")
            seconds = [int(m.group(1)) for m in emu.lines(r"fixture: time (\d+)")]
            self.assertLess(abs(seconds[0] - time.time()), 2 * 86400, "not the system clock")
            self.assertEqual([b - a for a, b in zip(seconds, seconds[1:])], [1] * (len(seconds) - 1))

            # The pad: a held button is a set bit in sceCtrlReadBufferPositive's
            # sample while it is held, and gone when it is let go.
            for button, bit in (("cross", 0x4000), ("circle", 0x2000), ("left", 0x0080), ("rtrigger", 0x0200)):
                seen = len(emu.lines(r"fixture: buttons "))
                emu.hold(button)
                emu.wait(lambda: len(emu.lines(r"fixture: buttons ")) > seen, f"{button} held")
                self.assertEqual(emu.lines(r"fixture: buttons (0x\w+)")[-1].group(1), "0x%x" % bit, button)
                emu.release(button)
                emu.wait(lambda: emu.lines(r"fixture: buttons (0x\w+)")[-1].group(1) == "0x0", f"{button} let go")

            # The quit request: start makes the fixture notify the exit
            # callback the set-up registered on "update_thread", as the system
            # does for its home button; exit_callback ends the game.
            emu.hold("start")
            emu.wait_line(r"fixture: quit request to callback \d+ of update_thread")
            emu.wait_line(r"\[SCEKERNEL\] sceKernelExitGame")
            self.assert_program_ends(emu)
            self.assertEqual(emu.lines(r"fixture: (destructor|main returns)"), [], "a quit request is no exit")

        self.boot(checks)

    def test_return_from_main_runs_destructors_and_exits(self):
        def checks(emu):
            emu.wait_line(r"fixture: time")
            emu.hold("select")
            emu.wait_line(r"\[SCEKERNEL\] sceKernelExitGame")
            log = emu.log()
            # exit runs the destructor table last to first: the fixture's, then
            # the set-up unit's back_to_kernel, which hands back to the system.
            returns = index_of(log, "fixture: main returns")
            destructor = index_of(log, "fixture: destructor")
            exit_game = index_of(log, EXIT_GAME)
            self.assertLess(returns, destructor)
            self.assertLess(destructor, exit_game)
            self.assert_program_ends(emu)

        self.boot(checks)


if __name__ == "__main__":
    main("program", "core", "nm", description=__doc__)
