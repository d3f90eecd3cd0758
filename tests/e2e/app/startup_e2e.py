#!/usr/bin/python3
"""The built program started as a learner starts it, watched through its
trace: a second copy, a desktop not at 96 dpi, the first run filling the data
folder, a data folder of another user, and the lock a killed copy leaves.

usage: startup_e2e.py <build/bin folder>
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
import e2e_harness as harness  # noqa: E402
from e2e_harness import expect_equal, fail, is_window  # noqa: E402


def ended(proc, seconds, what):
    try:
        return proc.wait(seconds)
    except subprocess.TimeoutExpired:
        fail(what + " did not end within %d s" % seconds)


def second_copy_ends_at_once(program, display, work):
    first, trace, _, tmp = harness.start_program(program, display, work)
    try:
        trace.wait_for("the first copy's startup window", lambda e: is_window(e, "frmStartUp", "loaded"), proc=first)
        second, _, _, _ = harness.start_program(program, display, work, tmp, trace_name="second.jsonl")
        expect_equal("the second copy's exit code", ended(second, 10, "the second copy"), 0)
        # The second copy ends before it writes anything at all.
        if os.path.exists(os.path.join(work, "second.jsonl")):
            fail("the second copy wrote a trace")
        if first.poll() is not None:
            fail("the first copy ended with the second")
    finally:
        harness.kill(first)


def non_standard_dpi_warns(program, display, work):
    # Fonts forced to 120 dpi with scaling off: the program's own pixels are
    # not at 96 (a scaled desktop runs; see tests/desktop/screen_desktop.py).
    proc, trace, _, tmp = harness.start_program(program, display, work,
                                                env={"QT_ENABLE_HIGHDPI_SCALING": "0", "QT_FONT_DPI": "120"})
    expect_equal("exit code", ended(proc, 60, "the program"), 0)
    warnings = [e for e in trace.events() if e["ev"] == "sysbox"]
    expect_equal("the warning", [(e["title"], e["text"]) for e in warnings],
                 [("警告", "您的視窗目前設定為較大顯示字型，請回復預設字型(96dpi)，才能正常使用本軟體。")])
    expect_equal("queries and requests", [e for e in trace.events() if e["ev"] in ("sql", "request")], [])
    expect_equal("what was written to TMP (no data folder may be created)", os.listdir(tmp), [])


def first_run_fills_the_data_folder(program, display, work):
    if not os.path.isfile(os.path.join(os.path.dirname(program), "giz", "vrndata.giz")):
        fail("the build made no demo content package")
    proc, trace, _, tmp = harness.start_program(program, display, work)
    try:
        trace.wait_for("the main window", lambda e: is_window(e, "frmMain", "shown"), proc=proc)
        trace.wait_for("the first query of the lists", lambda e: e["ev"] == "sql" and e["text"]
                       == "select letter_set, set_order from vowels_sound order by set_order", proc=proc)
        if not os.path.isfile(os.path.join(tmp, "Varnelo", "vrnbase.mdb")):
            fail("no database in the data folder")
        loaded = [e["name"] for e in trace.events() if e["ev"] == "window" and e["state"] == "loaded"]
        expect_equal("the first window loaded", loaded[:1], ["frmStartUp"])
        if "frmMain" not in loaded:
            fail("the main window was never loaded: %r" % loaded)
    finally:
        harness.kill(proc)


def data_folder_of_another_user_ends_the_program(program, display, work):
    # Another local user made the folder first and filled it.
    folder = os.path.join(work, "tmp", "Varnelo")
    os.makedirs(folder)
    planted = os.path.join(folder, "vrnbase.mdb")
    open(planted, "wb").close()
    os.chown(folder, 4242, 4242)  # needs root
    proc, trace, _, _ = harness.start_program(program, display, work)
    code = ended(proc, 60, "the program")
    if code < 0:
        fail("the program ended on signal %d" % -code)
    events = trace.events()
    if not any(e["ev"] == "sysbox" and folder in e["text"] for e in events):
        fail("no message names the folder")
    expect_equal("queries and processes", [e for e in events if e["ev"] in ("sql", "process")], [])
    if any(is_window(e, "frmMain", "loaded") for e in events):
        fail("the main window was loaded")
    if not os.path.isfile(planted):
        fail("the folder was not left as it was")


def lock_of_a_killed_copy_keeps_no_copy_out(program, display, work):
    first, trace, _, tmp = harness.start_program(program, display, work)
    try:
        trace.wait_for("the first copy's startup window", lambda e: is_window(e, "frmStartUp", "loaded"), proc=first)
    finally:
        harness.kill(first)
    second, second_trace, _, _ = harness.start_program(program, display, work, tmp, {"USER": "someone-else"},
                                                       "second.jsonl")
    try:
        second_trace.wait_for("the second copy's startup window", lambda e: is_window(e, "frmStartUp", "loaded"),
                              proc=second)
    finally:
        harness.kill(second)


CASES = (second_copy_ends_at_once, non_standard_dpi_warns, first_run_fills_the_data_folder,
         data_folder_of_another_user_ends_the_program, lock_of_a_killed_copy_keeps_no_copy_out)


def main():
    program = os.path.join(os.path.abspath(sys.argv[1]), "varnelo")
    harness.run_cases("vrn-e2e-startup-", CASES, lambda case, display, work: case(program, display, work))


if __name__ == "__main__":
    main()
