#!/usr/bin/python3
"""The message window on a desktop, with and without a compositor.

Message 1 (no network at start) must fade in to 240 by itself, with no mouse
move to wake the program, and Alt+F4 on it must answer OK and let the start
go on; its fade-out must reach the X server step by step, not as one write.
Message 40 (the exit entry of the main window's menu) closed from a panel
answers CANCEL: the main window is usable again. Alt+F4 on the main window
then ends the program.

usage: messages_desktop.py <build/bin folder> [screenshot folder]
"""
import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_harness as dh  # noqa: E402
from desktop_harness import fail, wait_until  # noqa: E402

EXIT_ENTRY = (906 + 24, 104 + 24)   # the main window's menu, exit entry (window pixels)
FADE_OUT = list(range(220, 0, -20))  # 240 down by 20; 0 unloads instead of being set


def check_steps(what, changes, wanted):
    """Each fade step reached the display by itself: every wanted value was
    read back, and they did not all arrive at one server time."""
    values = [v for _, v in changes]
    missing = [v for v in wanted if v not in values]
    times = sorted({t for t, _ in changes})
    if missing or len(times) < len(wanted) // 2 or times[-1] - times[0] < 5 * (len(wanted) - 1):
        fail("%s: the steps did not reach the display one by one: %r (missing %r)" % (what, changes, missing))


def close_with_screenshot_mid_fade(desk, run, window, path):
    """Asks a panel to close the window and, while it fades out, stops the
    program for a moment so the compositor's picture of that step can be
    taken. Only a picture: a fade too quick to catch is no failure."""
    watch = desk.watch_opacity(window)
    desk.panel_close(window)
    try:
        wait_until("a fade step", lambda: any(v is not None and 0 < v < 200 for _, v in watch.changes), 5)
    except AssertionError:
        print("no picture mid-fade: the fade was over before it could be taken")
        watch.stop()
        return
    os.kill(run.proc.pid, signal.SIGSTOP)
    try:
        desk.screenshot(path)
        print("mid-fade picture at opacity %s: %s" % (watch.changes[-1][1], path))
    finally:
        os.kill(run.proc.pid, signal.SIGCONT)
        watch.stop()


def run_on(bin_dir, shots, compositor):
    label = "with compositor" if compositor else "without compositor"
    with dh.Desktop(compositor=compositor, keep_name="messages") as desk:
        run = desk.start(bin_dir)
        run.wait_message("1")
        message = desk.window("frmMessage")
        # No mouse move, no key: the fade-in reaches the screen by itself.
        wait_until(label + ": message 1 at opacity 240", lambda: desk.opacity(message) == 240, 10)
        if shots:
            desk.screenshot(os.path.join(shots, "message1-%s.png" % ("composited" if compositor else "plain")))

        mark = run.mark()
        watch = desk.watch_opacity(message)
        desk.alt_f4(message)
        run.wait_window("frmMessage", "unloaded", mark)
        desk.wait_unmapped("frmMessage")
        check_steps(label + ": fade-out of message 1", watch.stop(), FADE_OUT)
        dh.e2e.expect_equal(label + ": answer of Alt+F4 on message 1", run.answers(mark), ["OK"])

        # The start goes on to the main window.
        run.wait_window("frmMain", "shown", mark)
        run.wait_window("frmSplash", "unloaded", mark)
        main = desk.window("frmMain")
        left, top, _, _ = desk.geometry(main)

        # Message 40 from the menu's exit entry, closed by a panel.
        mark = run.mark()
        desk.click(left + EXIT_ENTRY[0], top + EXIT_ENTRY[1])
        run.wait_message("40", mark)
        message = desk.window("frmMessage")
        wait_until(label + ": message 40 at opacity 240", lambda: desk.opacity(message) == 240, 10)
        if compositor and shots:
            close_with_screenshot_mid_fade(desk, run, message, os.path.join(shots, "message40-mid-fade.png"))
        else:
            desk.panel_close(message)
        run.wait_window("frmMessage", "unloaded", mark)
        dh.e2e.expect_equal(label + ": answer of a panel's close on message 40", run.answers(mark), ["CANCEL"])
        if run.proc.poll() is not None:
            fail(label + ": the program ended although message 40 was refused")
        # The main window takes input again: its exit entry asks once more.
        mark = run.mark()
        desk.click(left + EXIT_ENTRY[0], top + EXIT_ENTRY[1])
        run.wait_message("40", mark)
        desk.key("Escape", window=desk.window("frmMessage"))
        run.wait_window("frmMessage", "unloaded", mark)
        dh.e2e.expect_equal(label + ": answer of Esc on message 40", run.answers(mark), ["CANCEL"])

        # Alt+F4 on the main window: its close button's way, the program ends.
        mark = run.mark()
        desk.alt_f4(main)
        run.trace.wait_for("the exit procedure", lambda e: e["ev"] == "exit", mark)
        dh.e2e.expect_equal(label + ": exit code", run.wait_exit(), 0)


def body(bin_dir, shots):
    for compositor in (True, False):
        run_on(bin_dir, shots, compositor)


if __name__ == "__main__":
    dh.main(body)
