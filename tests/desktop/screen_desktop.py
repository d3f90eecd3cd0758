#!/usr/bin/python3
"""The program on the learner's screen, under openbox and xcompmgr: scaled
desktops run scaled with no 96-dpi warning; the main window and an exercise
window are sized for the scale, centred in the area the panels leave free,
and every close button can be clicked, moved into sight on a screen smaller
than the window; a second start brings the running window back to the front
and makes it the active one. (A setup whose own pixels are not at 96 dpi,
which gets the warning, is test_e2e_startup's.)

usage: screen_desktop.py <build/bin folder> [screenshot folder] scaled|plain
"""
import os
import sys
import time
from collections import namedtuple

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_harness as dh  # noqa: E402
from desktop_harness import fail, wait_until  # noqa: E402

expect_equal = dh.e2e.expect_equal

MAIN = (1004, 724)
EXAM1_MENU = (636 + 24, 104 + 24)     # the main window's menu entry of exercise 1 (window pixels)
MAIN_CLOSE = (958 + 16, 12 + 12)      # the middle of the close buttons where the layout puts them
EXAM1_CLOSE = (904 + 24, 30 + 24)

# A screen setup: X screen size, Xft.dpi, the program's environment, panels
# (top, bottom) reserving space, the scale the windows are drawn at, and where
# the main and exercise windows' close buttons are (window pixels, unscaled).
Setup = namedtuple("Setup", "name screen xft_dpi env panels scale main_close exam_close")
SETUPS = {
    "plain": [
        Setup("100", (1280, 1024), None, {}, None, 1.0, MAIN_CLOSE, EXAM1_CLOSE),
        Setup("1024x768-panels", (1024, 768), None, {}, (28, 28), 1.0, MAIN_CLOSE, EXAM1_CLOSE),
        # Larger than the screen: both close buttons are moved in from the
        # right edge, keeping their distance to it.
        Setup("800x600", (800, 600), None, {}, None, 1.0, (754 + 16, 12 + 12), (700 + 24, 30 + 24)),
    ],
    "scaled": [
        Setup("125", (1280, 1024), 120, {}, None, 1.25, MAIN_CLOSE, EXAM1_CLOSE),
        Setup("200", (2560, 1600), 192, {}, None, 2.0, MAIN_CLOSE, EXAM1_CLOSE),
        Setup("200-scale-factor", (2560, 1600), None, {"QT_SCALE_FACTOR": "2"}, None, 2.0, MAIN_CLOSE, EXAM1_CLOSE),
    ],
}


def at(window_at, point, scale):
    return window_at[0] + round(point[0] * scale), window_at[1] + round(point[1] * scale)


def expect_placed(what, desk, window, setup):
    """Sized for the scale, centred in the work area, top-left corner in it."""
    left, top, width, height = desk.geometry(window)
    expect_equal(what + ": size", (width, height), (round(MAIN[0] * setup.scale), round(MAIN[1] * setup.scale)))
    ax, ay, aw, ah = desk.work_area()
    want = (ax + max(0, (aw - width) // 2), ay + max(0, (ah - height) // 2))
    # Centred in device-independent pixels, so a scaled window may be a pixel or two off.
    if abs(left - want[0]) > 2 or abs(top - want[1]) > 2:
        fail("%s: at %d, %d, not centred in the work area %r (want %r)" % (what, left, top, (ax, ay, aw, ah), want))
    return left, top


def open_exercise1(desk, run, main_at, scale):
    mark = run.mark()
    desk.click(*at(main_at, EXAM1_MENU, scale))
    run.wait_window("frmExam1", "shown", mark)
    run.wait_window("frmMain", "hidden", mark)
    for view in ("webSelect", "webMain"):
        run.trace.wait_for("a page in " + view, lambda e, v=view: e["ev"] == "page" and e["window"] == "frmExam1"
                           and e["view"] == v, mark)
        wait_until("the exercise page in " + view,
                   lambda v=view: run.devtools.evaluate("frmexam1/" + v, "document.readyState") == "complete")
    window = desk.window("frmExam1")
    wait_until("the exercise window faded in", lambda: desk.opacity(window) in (None, 255), 10)
    return window


def second_start(desk, bin_dir, run, main, main_at):
    """Twice: once behind another program's active window, once minimised.
    Each time the second start ends at once, silently, and the running
    window comes back on top as the active window."""
    other = desk.open_window("another program", (main_at[0] + 100, main_at[1] + 100, 600, 400))
    if desk.stacking().index(other) < desk.stacking().index(main):
        fail("the other program's window is not above the main window")
    for how in ("behind another window", "minimised"):
        if how == "minimised":
            desk.xdotool("windowminimize", "--sync", main)
            desk.activate(other)
        mark = run.mark()
        code, traced = desk.start_again(bin_dir, run)
        expect_equal("second start (%s): exit code" % how, code, 0)
        if traced:
            fail("the second start (%s) wrote a trace" % how)
        run.wait_window("frmMain", "raised", mark, timeout=10)
        wait_until("the main window active again (%s)" % how, lambda: desk.active_window() == main, 10)
        wait_until("the main window on top (%s)" % how, lambda: desk.stacking()[-1] == main, 10)
        if run.proc.poll() is not None:
            fail("the running copy ended at a second start")


def one_setup(bin_dir, shots, setup):
    with dh.Desktop(size=setup.screen, xft_dpi=setup.xft_dpi, keep_name="screen-" + setup.name) as desk:
        if setup.panels:
            desk.add_panel(*setup.panels)
        run = desk.start(bin_dir, env=setup.env, auto_answer="OK")
        run.wait_window("frmMain", "shown")
        # The splash lies over the main window for its first seconds.
        run.wait_window("frmSplash", "unloaded")
        boxes = [e for e in run.trace.events() if e["ev"] == "sysbox"]
        if boxes:
            fail("%s: a system box at start: %r" % (setup.name, boxes))
        main = desk.window("frmMain")
        main_at = expect_placed(setup.name + ": main window", desk, main, setup)
        if shots:
            desk.screenshot(os.path.join(shots, "main-%s.png" % setup.name))

        window = open_exercise1(desk, run, main_at, setup.scale)
        exam_at = expect_placed(setup.name + ": exercise window", desk, window, setup)
        if shots:
            desk.screenshot(os.path.join(shots, "exercise1-%s.png" % setup.name))
        # Its close button, clicked where it is drawn: the main window is back.
        mark = run.mark()
        desk.click(*at(exam_at, setup.exam_close, setup.scale))
        run.wait_window("frmExam1", "unloaded", mark, timeout=10)
        run.wait_window("frmMain", "shown", mark, timeout=10)
        desk.window("frmMain", timeout=10)

        if setup.name == "100":
            second_start(desk, bin_dir, run, main, main_at)

        # The main window's close button ends the program.
        time.sleep(0.3)  # the main window's fade-in
        mark = run.mark()
        desk.click(*at(main_at, setup.main_close, setup.scale))
        run.trace.wait_for("the exit procedure", lambda e: e["ev"] == "exit", mark)
        expect_equal(setup.name + ": exit code", run.wait_exit(), 0)


def main():
    group = sys.argv.pop()
    if group not in SETUPS:
        fail("usage: screen_desktop.py <build/bin folder> [screenshot folder] scaled|plain")

    def body(bin_dir, shots):
        for setup in SETUPS[group]:
            one_setup(bin_dir, shots, setup)
            print(setup.name, "passed", flush=True)
    dh.main(body)


if __name__ == "__main__":
    main()
