#!/usr/bin/env python3
"""The program on the learner's screen: scaled desktops run scaled (and only
a setup whose own pixels are not at 96 dpi is refused), windows are placed
within the screen's available area and keep a way out on small screens, and
a second start brings the running copy's window back.

usage: screen_e2e.py <build/bin folder> scaled|small|raise [screenshot folder]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
import e2e_harness as harness  # noqa: E402
from e2e_harness import expect_equal, fail, wait_until  # noqa: E402

MAIN = (1004, 724)
MAIN_CLOSE = (958, 12, 32, 25)
EXAM1_MENU = (636, 104, 48, 48)
DPI_WARNING = "您的視窗目前設定為較大顯示字型，請回復預設字型(96dpi)，才能正常使用本軟體。"


def x_env(display):
    return dict(os.environ, DISPLAY=display)


def set_root(display, xft_dpi=None, work_area=None):
    """What a desktop sets on the root window: its dpi for Xft and the
    area its panels leave free."""
    if xft_dpi:
        subprocess.run(["xrdb", "-nocpp", "-merge"], input=("Xft.dpi: %d\n" % xft_dpi).encode(),
                       env=x_env(display), check=True)
    if work_area:
        subprocess.run(["xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
                        ", ".join(str(v) for v in work_area)], env=x_env(display), check=True)


def window_geometry(display, title):
    """Position and size (device pixels) of the visible window with that title."""
    def find():
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                             env=x_env(display), capture_output=True, text=True).stdout.split()
        return out[-1] if out else None
    wid = wait_until("a visible window " + title, find)
    out = subprocess.run(["xwininfo", "-id", wid], env=x_env(display), capture_output=True, text=True,
                         check=True).stdout
    values = {}
    for line in out.splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
            int(values["Width"]), int(values["Height"]))


def click(display, x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "sleep", "0.3", "click", "1"],
                   env=x_env(display), check=True)


def screenshot(display, shots, name):
    if shots:
        subprocess.run(["import", "-display", display, "-window", "root", os.path.join(shots, name + ".png")],
                       check=True)


class Run:
    """One program run on a fresh X server of the given size."""

    def __init__(self, program, demo_data, size, env=None, xft_dpi=None, work_area=None):
        self.work = tempfile.mkdtemp(prefix="vrn-e2e-screen-")
        tmp = os.path.join(self.work, "tmp")
        shutil.copytree(demo_data, os.path.join(tmp, "Varnelo"))
        self.x = harness.XServer(size)
        set_root(self.x.display, xft_dpi, work_area)
        self.procs = []
        saved = dict(os.environ)
        os.environ.update(env or {})
        try:
            self.proc, self.trace, self.devtools, self.tmp = harness.start_program(program, self.x.display, self.work, tmp)
        finally:
            os.environ.clear()
            os.environ.update(saved)
        self.procs.append(self.proc)

    def wait_window(self, name, state, since=0):
        return self.trace.wait_for("%s %s" % (name, state), lambda e: e["ev"] == "window" and e["name"] == name
                                   and e["state"] == state, since)

    def main_shown(self):
        self.wait_window("frmMain", "shown")
        # The splash lies over the main window for its first seconds.
        self.wait_window("frmSplash", "unloaded")
        boxes = [e for e in self.trace.events() if e["ev"] == "sysbox"]
        if boxes:
            fail("a system box at start: %r" % boxes)

    def exercise_open(self, since):
        """Waits until exercise 1 has replaced the main window and shows its
        pages (its close button appears with its exercise page)."""
        self.wait_window("frmExam1", "shown", since)
        self.wait_window("frmMain", "hidden", since)
        for view in ("webSelect", "webMain"):
            self.trace.wait_for("a page in " + view, lambda e, v=view: e["ev"] == "page" and e["window"] == "frmExam1"
                                and e["view"] == v, since)
        wait_until("the exercise pages", lambda: all(
            self.devtools.evaluate("frmexam1/" + v, "document.readyState") == "complete" for v in ("webSelect", "webMain")))
        time.sleep(1)  # the fade-in's last steps and the first paint

    def close(self):
        harness.clean_up(self.procs, self.x, self.work)


def scaled(program, demo_data, shots):
    # Setup, screen, environment, Xft.dpi, scale the windows are drawn at.
    cases = [
        ("100", (1280, 1024), {}, None, 1.0),
        ("125", (1280, 1024), {}, 120, 1.25),
        ("200", (2560, 1600), {}, 192, 2.0),
        ("200-scale-factor", (2560, 1600), {"QT_SCALE_FACTOR": "2"}, None, 2.0),
    ]
    for name, size, env, dpi, scale in cases:
        run = Run(program, demo_data, size, env, dpi)
        try:
            run.main_shown()
            x, y, w, h = window_geometry(run.x.display, "Varnelo 2")
            expect_equal(name + ": main window size", (w, h), (round(MAIN[0] * scale), round(MAIN[1] * scale)))
            if abs(x - (size[0] - w) // 2) > 2 or abs(y - (size[1] - h) // 2) > 2:
                fail("%s: main window at %d, %d is not centred" % (name, x, y))
            screenshot(run.x.display, shots, "main-%s" % name)
            # An exercise window, opened from the menu, at the same scale.
            mark = len(run.trace.events())
            click(run.x.display, x + round((EXAM1_MENU[0] + 24) * scale), y + round((EXAM1_MENU[1] + 24) * scale))
            run.exercise_open(mark)
            screenshot(run.x.display, shots, "exercise1-%s" % name)
        finally:
            run.close()

    # Fonts forced to another dpi with scaling off: the program's own pixels
    # are not at 96 dpi, and only that is refused.
    run = Run(program, demo_data, (1280, 1024), {"QT_ENABLE_HIGHDPI_SCALING": "0"}, 120)
    try:
        run.trace.wait_for("the dpi warning", lambda e: e["ev"] == "sysbox" and e["text"] == DPI_WARNING)
        expect_equal("exit code after the warning", run.proc.wait(30), 0)
    finally:
        run.close()


def small(program, demo_data, shots):
    # A 1024x768 desktop with panels at the top and bottom: the main window
    # is placed within what they leave free, never under the top panel.
    run = Run(program, demo_data, (1024, 768), work_area=(0, 28, 1024, 712))
    try:
        run.main_shown()
        expect_equal("main window on 1024x768 with panels", window_geometry(run.x.display, "Varnelo 2"),
                     (10, 28) + MAIN)
        screenshot(run.x.display, shots, "main-1024x768")
    finally:
        run.close()

    # 800x600: the main window is larger than the screen; its close button is
    # moved into sight and works.
    run = Run(program, demo_data, (800, 600))
    try:
        run.main_shown()
        expect_equal("main window on 800x600", window_geometry(run.x.display, "Varnelo 2"), (0, 0) + MAIN)
        screenshot(run.x.display, shots, "main-800x600")
        # The main window's close button: 14 px from the screen's right edge.
        mark = len(run.trace.events())
        click(run.x.display, 800 - 14 - 16, MAIN_CLOSE[1] + 12)
        run.trace.wait_for("the exit procedure", lambda e: e["ev"] == "exit", mark)
        expect_equal("exit code", run.proc.wait(30), 0)
    finally:
        run.close()


def raise_running(program, demo_data, shots):
    run = Run(program, demo_data, (1280, 1024))
    try:
        run.main_shown()
        env = harness.program_env(run.tmp, os.path.join(run.work, "tmpdir"), run.x.display,
                                  harness.Trace(os.path.join(run.work, "second.jsonl")), harness.free_port())
        for attempt in (1, 2):
            mark = len(run.trace.events())
            second = subprocess.run([program], env=env, timeout=30)
            expect_equal("second start's exit code", second.returncode, 0)
            run.wait_window("frmMain", "raised", mark)
        if os.path.exists(os.path.join(run.work, "second.jsonl")):
            fail("the second copy wrote a trace")
        expect_equal("the first copy runs on", run.proc.poll(), None)
    finally:
        run.close()


def main():
    bin_dir = os.path.abspath(sys.argv[1])
    what = sys.argv[2]
    shots = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
    program = os.path.join(bin_dir, "varnelo")
    demo_data = os.path.join(os.path.dirname(bin_dir), "demo-data", "Varnelo")
    if not os.path.exists(os.path.join(demo_data, "vrnbase.mdb")):
        print("no demo data folder in %s: build the content first" % demo_data)
        return 77
    if shutil.which("xrdb") is None:
        print("xrdb is needed (x11-xserver-utils)")
        return 77
    if shots:
        os.makedirs(shots, exist_ok=True)
    {"scaled": scaled, "small": small, "raise": raise_running}[what](program, demo_data, shots)
    print("screen %s end to end: passed" % what)
    return 0


if __name__ == "__main__":
    sys.exit(main())
