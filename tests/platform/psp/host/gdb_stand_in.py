"""Run inside gdb (gdb -batch -x gdb_stand_in.py --args colv): records the start-up and the quit path of colv.

Every breakpoint notes what it saw (which function, on which thread, with
which arguments) and lets the program go on. Once the game has drawn its
first frame, the quit request named by COLV_GDB_QUIT is made: "sigterm" (the
system's signal), "escape" (the home button, through the X server) or
"none". colv stops for good only as it asks the system to end it (the
exit_group call), where the status it ends with is noted. The notes are
written as JSON to the file named by COLV_GDB_LOG.
"""

import json
import os
import signal
import subprocess

import gdb  # pylint: disable=import-error

QUIT = os.environ.get("COLV_GDB_QUIT", "none")
LOG = os.environ["COLV_GDB_LOG"]

notes = []

# Where Linux passes a call's first argument, by gdb's name of the processor.
FIRST_ARGUMENT = {"i386:x86-64": "$rdi", "aarch64": "$x0"}


def thread_name():
    thread = gdb.selected_thread()
    return thread.name if thread else None


def argument(name):
    """An argument of the function just entered, as a plain Python value."""
    try:
        value = gdb.parse_and_eval(name)
    except gdb.error:
        return None
    if value.type.strip_typedefs().code == gdb.TYPE_CODE_PTR:
        target = value.type.strip_typedefs().target().strip_typedefs()
        if target.code == gdb.TYPE_CODE_INT and target.sizeof == 1:
            return value.string() if int(value) else None
        return int(value)
    return int(value)


class Note(gdb.Breakpoint):
    """Notes each entry into a function, with the named arguments."""

    def __init__(self, function, arguments=()):
        super().__init__(function, internal=True)
        self.function = function
        self.arguments = arguments

    def stop(self):
        note = {"at": self.function, "thread": thread_name()}
        for name in self.arguments:
            note[name] = argument(name)
        notes.append(note)
        return False


class FirstFrame(gdb.Breakpoint):
    """At the first buffer swap the game is running: the quit request follows."""

    def __init__(self):
        super().__init__("glutSwapBuffers", internal=True)
        self.seen = False

    def stop(self):
        # gdb asks a breakpoint's stop() to leave the inferior and the
        # breakpoints alone; the request is made from gdb's event loop once
        # the game's thread has gone on.
        if not self.seen:
            self.seen = True
            notes.append({"at": "glutSwapBuffers", "thread": thread_name()})
            gdb.post_event(self.request_quit)
        return False

    def request_quit(self):
        self.enabled = False
        pid = gdb.selected_inferior().pid
        if QUIT == "sigterm":
            os.kill(pid, signal.SIGTERM)
        elif QUIT == "escape":
            subprocess.run(
                ["xdotool", "search", "--sync", "--name", "^Colvane 3D$",
                 "windowfocus", "--sync", "key", "Escape"],
                check=True,
            )
        notes.append({"at": "quit request", "how": QUIT})


def exited(event):
    # colv ended without the exit_group call: killed by a signal, or gdb lost it.
    notes.append({"at": "exited", "exit_code": getattr(event, "exit_code", None)})


def stopped(event):
    if isinstance(event, gdb.BreakpointEvent) and event.breakpoint.type == gdb.BP_CATCHPOINT:
        arch = gdb.selected_frame().architecture().name()
        status = int(gdb.parse_and_eval(FIRST_ARGUMENT[arch])) & 0xFF
        notes.append({"at": "exit_group", "thread": thread_name(), "status": status})
        return
    # Any other stop ends "run" early (a signal gdb stops on): it is noted,
    # so a failure says what it was.
    note = {"at": "stopped", "thread": thread_name()}
    if isinstance(event, gdb.SignalEvent):
        note["signal"] = event.stop_signal
    notes.append(note)


gdb.execute("set pagination off")
gdb.execute("set confirm off")
gdb.execute("set breakpoint pending off")
# Every breakpoint is in colv itself, and thread names come from the system:
# the symbols of the shared libraries (the sanitizer's runtime, Mesa's driver
# and the LLVM under it) are not needed, and reading them was most of the run.
gdb.execute("set auto-solib-add off")
# The stand-in's first thread takes these with sigwait; gdb must only pass them on.
gdb.execute("handle SIGTERM nostop noprint pass")
gdb.execute("handle SIGINT nostop noprint pass")

Note("_GLOBAL__sub_I_tiles")  # the game's static initialiser: board and piece
Note("setup_callbacks")
Note("sceKernelCreateThread", ("name", "initPriority", "stackSize", "attr"))
Note("sceKernelStartThread", ("thid", "arglen"))
Note("update_thread")
Note("sceKernelCreateCallback", ("name",))
Note("sceKernelRegisterExitCallback", ("cbid",))
Note("sceKernelSleepThreadCB")
Note("main")
Note("exit_callback")
Note("sceKernelExitGame")
FirstFrame()
# gdb 13 cannot follow every thread of a process ending at once: now and then,
# while the threads go, it reads the registers of one already gone ("Couldn't
# get registers: No such process.") and "run" fails, with colv's end unknown.
# Stopped on entering the call that ends it, with every thread stopped, colv's
# status is known; gdb kills it from there as it quits.
gdb.execute("catch syscall exit_group")
gdb.events.exited.connect(exited)
gdb.events.stop.connect(stopped)

try:
    gdb.execute("run")
finally:
    with open(LOG, "w", encoding="utf-8") as out:
        json.dump({"notes": notes}, out, indent=1)
