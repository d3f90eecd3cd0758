"""The program on a real desktop: an X server with a window manager
(openbox) and a compositor (xcompmgr), the built program started on it with
its trace, and what a learner does and sees there: close requests (Alt+F4,
a panel's close), keys, window opacity and geometry as the X server holds
them, screenshots.

A script:

    with Desktop(size=(1280, 1024)) as desk:
        run = desk.start(bin_dir)            # demo content, every message left to the test
        main = desk.window("frmMain")        # waits until it is mapped
        desk.alt_f4(main)
        run.trace.wait_for(...)

Windows are found by their role (WM_WINDOW_ROLE), which every skinned window
sets to its form name. Scripts exit 77 (skipped) when a tool is missing.
"""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import e2e_harness as e2e  # noqa: E402
from e2e_harness import fail, wait_until  # noqa: E402,F401

try:
    from Xlib import X, Xatom, Xutil, display as xdisplay, protocol
except ImportError:  # reported by missing_tools()
    X = None

TOOLS = ("Xvfb", "openbox", "xcompmgr", "xdotool", "xrdb", "import")
SKIP = 77


def missing_tools():
    """What this machine lacks to run a desktop test, as a text; empty when
    nothing is missing."""
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if X is None:
        missing.append("python3-xlib")
    return ", ".join(missing)


def demo_data_folder(bin_dir):
    return os.path.join(os.path.dirname(os.path.abspath(bin_dir)), "demo-data", "Varnelo")


def skip_unless_ready(bin_dir):
    """Exits 77 with a reason when the desktop tools or the built demo
    content are not there."""
    missing = missing_tools()
    if missing:
        print("skipped: not installed: " + missing)
        sys.exit(SKIP)
    if not os.path.exists(os.path.join(demo_data_folder(bin_dir), "vrnbase.mdb")):
        print("skipped: no demo data folder beside %s: build the content first" % bin_dir)
        sys.exit(SKIP)


class Run:
    """One start of the program: its process, trace, page debugging and
    temporary folder."""

    def __init__(self, proc, trace, devtools, tmp, env):
        self.proc, self.trace, self.devtools, self.tmp, self.env = proc, trace, devtools, tmp, env

    def mark(self):
        return len(self.trace.events())

    def wait_window(self, name, state, since=0, timeout=e2e.TIMEOUT):
        return self.trace.wait_for("%s %s" % (name, state), lambda e: e["ev"] == "window" and e.get("name") == name
                                   and e.get("state") == state, since, timeout)

    def wait_message(self, message_id, since=0, timeout=e2e.TIMEOUT):
        return self.trace.wait_for("message " + message_id, lambda e: e["ev"] == "message"
                                   and e.get("id") == message_id, since, timeout)

    def answers(self, since=0):
        return [e["value"] for e in self.trace.events()[since:] if e["ev"] == "answer"]

    def wait_exit(self, timeout=30):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            fail("the program did not end")


class OpacityWatch:
    """Records every change of a window's _NET_WM_WINDOW_OPACITY as the X
    server made it: (server time in ms, value read back, 0 to 255 or None
    for "opaque"). Changes the program sent in one write share a server time
    and read back as the last of them."""

    def __init__(self, desktop, window):
        self.changes = []
        self._dpy = xdisplay.Display(desktop.display)
        self._atom = self._dpy.intern_atom("_NET_WM_WINDOW_OPACITY")
        self._win = self._dpy.create_resource_object("window", window)
        self._win.change_attributes(event_mask=X.PropertyChangeMask)
        self._dpy.sync()
        self._stop = False
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _value(self):
        prop = self._win.get_full_property(self._atom, Xatom.CARDINAL)
        return None if prop is None or not len(prop.value) else round(prop.value[0] * 255 / 0xFFFFFFFF)

    def _run(self):
        while not self._stop:
            if not self._dpy.pending_events():
                select.select([self._dpy.fileno()], [], [], 0.05)
                if not self._dpy.pending_events():
                    continue
            event = self._dpy.next_event()
            if event.type == X.PropertyNotify and event.atom == self._atom:
                self.changes.append((event.time, self._value()))

    def stop(self):
        self._stop = True
        self._thread.join(5)
        self._dpy.close()
        return self.changes


class Desktop:
    """An X server of the given size with openbox and, unless told
    otherwise, xcompmgr. Use as a context manager: everything it started,
    the program included, ends with it."""

    def __init__(self, size=e2e.SCREEN, compositor=True, xvfb_args=(), keep_name="desktop", xft_dpi=None):
        self.size = size
        self.work = tempfile.mkdtemp(prefix="vrn-%s-" % keep_name)
        self.procs = []
        self.runs = []
        self.xserver = e2e.XServer(size, list(xvfb_args))
        self.display = self.xserver.display
        self.env = dict(os.environ, DISPLAY=self.display)
        self.dpy = xdisplay.Display(self.display)
        self.root = self.dpy.screen().root
        if xft_dpi:
            # What a desktop's scaling setting writes for every client to read.
            subprocess.run(["xrdb", "-nocpp", "-merge"], input=("Xft.dpi: %d\n" % xft_dpi).encode(),
                           env=self.env, check=True)
        self._spawn(["openbox", "--sm-disable"])
        wait_until("the window manager", lambda: self._root_property("_NET_SUPPORTING_WM_CHECK"), 20)
        if compositor:
            self._spawn(["xcompmgr"])
            owner = self.dpy.intern_atom("_NET_WM_CM_S0")
            wait_until("the compositor", lambda: self.dpy.get_selection_owner(owner) != X.NONE, 20)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _spawn(self, argv):
        proc = subprocess.Popen(argv, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(proc)
        return proc

    def _root_property(self, name):
        return self.root.get_full_property(self.dpy.intern_atom(name), X.AnyPropertyType)

    def close(self):
        for run in self.runs:
            if run.proc.poll() is None:
                run.proc.kill()
                run.proc.wait(10)
        for proc in reversed(self.procs):
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
        try:
            self.dpy.close()
        except Exception:
            pass
        e2e.clean_up([], self.xserver, self.work)

    # The program.

    def start(self, bin_dir, env=None, auto_answer=None, tmp=None):
        """Starts the built program on a copy of the demo content (or on the
        temporary folder tmp). Messages are left for the test to answer unless
        auto_answer gives VARNELO_AUTO_ANSWER; env adds or overrides variables."""
        work = tempfile.mkdtemp(prefix="run-", dir=self.work)
        if tmp is None:
            tmp = os.path.join(work, "tmp")
            shutil.copytree(demo_data_folder(bin_dir), os.path.join(tmp, "Varnelo"))
        tmpdir = os.path.join(work, "tmpdir")
        os.makedirs(tmpdir, exist_ok=True)
        trace = e2e.Trace(os.path.join(work, "trace.jsonl"))
        port = e2e.free_port()
        program_env = e2e.program_env(tmp, tmpdir, self.display, trace, port)
        program_env.pop("VARNELO_AUTO_ANSWER")
        if auto_answer:
            program_env["VARNELO_AUTO_ANSWER"] = auto_answer
        program_env.update(env or {})
        proc = subprocess.Popen([os.path.join(bin_dir, "varnelo")], env=program_env)
        run = Run(proc, trace, e2e.DevTools(port), tmp, program_env)
        self.runs.append(run)
        return run

    def start_again(self, bin_dir, run):
        """A second start beside run, as the learner would make it (same
        folders), with a trace of its own; returns its exit code and whether
        it wrote that trace."""
        trace = os.path.join(os.path.dirname(run.trace.path), "second-start.jsonl")
        code = subprocess.run([os.path.join(bin_dir, "varnelo")], env=dict(run.env, VARNELO_TRACE=trace),
                              timeout=30).returncode
        return code, os.path.exists(trace)

    # The desktop.

    def add_panel(self, top=0, bottom=0):
        """Dock windows along the top and bottom edges that reserve their
        height (_NET_WM_STRUT_PARTIAL), as a desktop's panels do; waits until
        the window manager has taken them out of the work area."""
        width, height = self.size
        screen = self.dpy.screen()
        atom = self.dpy.intern_atom
        for size, y, strut in ((top, 0, [0, 0, top, 0, 0, 0, 0, 0, 0, width - 1, 0, 0]),
                               (bottom, height - bottom, [0, 0, 0, bottom, 0, 0, 0, 0, 0, 0, 0, width - 1])):
            if not size:
                continue
            panel = self.root.create_window(0, y, width, size, 0, screen.root_depth,
                                            background_pixel=screen.black_pixel)
            panel.change_property(atom("_NET_WM_WINDOW_TYPE"), Xatom.ATOM, 32, [atom("_NET_WM_WINDOW_TYPE_DOCK")])
            panel.change_property(atom("_NET_WM_STRUT_PARTIAL"), Xatom.CARDINAL, 32, strut)
            panel.change_property(atom("_NET_WM_STRUT"), Xatom.CARDINAL, 32, strut[:4])
            # Where it asked to be, not where the window manager would place it.
            panel.set_wm_normal_hints(flags=Xutil.USPosition | Xutil.USSize, x=0, y=y, width=width, height=size)
            panel.map()
        self.dpy.sync()
        wanted = (0, top, width, height - top - bottom)
        wait_until("the panels' space reserved", lambda: self.work_area() == wanted, 10)

    def work_area(self):
        """The area the panels leave free, as the window manager announces
        it: (left, top, width, height)."""
        prop = self._root_property("_NET_WORKAREA")
        return tuple(prop.value[:4]) if prop is not None and len(prop.value) >= 4 else None

    def stacking(self):
        """The managed windows from bottom to top."""
        prop = self._root_property("_NET_CLIENT_LIST_STACKING")
        return list(prop.value) if prop is not None else []

    def open_window(self, name, geometry):
        """A plain window of another program, mapped and made active: what
        the learner turned to meanwhile."""
        screen = self.dpy.screen()
        left, top, width, height = geometry
        other = self.root.create_window(left, top, width, height, 0, screen.root_depth,
                                        background_pixel=screen.white_pixel)
        other.set_wm_name(name)
        other.map()
        self.dpy.sync()
        self.activate(other.id)
        wait_until("the other window active", lambda: self.active_window() == other.id, 10)
        return other.id

    # Windows.

    def _roles(self):
        """Every client window with a role: {window id: (role, mapped)}."""
        role_atom = self.dpy.intern_atom("WM_WINDOW_ROLE")
        found = {}

        def walk(window):
            try:
                children = window.query_tree().children
            except Exception:
                return
            for child in children:
                try:
                    prop = child.get_full_property(role_atom, X.AnyPropertyType)
                    if prop is not None:
                        role = prop.value.decode() if isinstance(prop.value, bytes) else str(prop.value)
                        found[child.id] = (role, child.get_attributes().map_state == X.IsViewable)
                        continue
                except Exception:
                    continue
                walk(child)
        walk(self.root)
        return found

    def windows(self, role, mapped=True):
        return [w for w, (r, m) in self._roles().items() if r == role and (m or not mapped)]

    def window(self, role, timeout=e2e.TIMEOUT):
        """The mapped window of the given form name, waiting for it."""
        return wait_until("the window " + role, lambda: (self.windows(role) or [None])[0], timeout)

    def mapped_roles(self):
        return sorted({r for r, m in self._roles().values() if m})

    def wait_unmapped(self, role, timeout=e2e.TIMEOUT):
        wait_until(role + " gone from the screen", lambda: not self.windows(role), timeout)

    def geometry(self, window):
        """(left, top, width, height) of a window on the screen."""
        win = self.dpy.create_resource_object("window", window)
        g = win.get_geometry()
        at = win.translate_coords(self.root, 0, 0)
        return (-at.x, -at.y, g.width, g.height)

    def opacity(self, window):
        """The window's opacity property, 0 to 255, or None when it is not set (opaque)."""
        win = self.dpy.create_resource_object("window", window)
        prop = win.get_full_property(self.dpy.intern_atom("_NET_WM_WINDOW_OPACITY"), Xatom.CARDINAL)
        return None if prop is None or not len(prop.value) else round(prop.value[0] * 255 / 0xFFFFFFFF)

    def watch_opacity(self, window):
        return OpacityWatch(self, window)

    def active_window(self):
        prop = self._root_property("_NET_ACTIVE_WINDOW")
        return prop.value[0] if prop is not None and len(prop.value) else None

    # What the learner does.

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, check=True, timeout=30)

    def activate(self, window):
        self.xdotool("windowactivate", "--sync", window)

    def key(self, *keys, window=None):
        """Presses keys (xdotool names: "Escape", "alt+F4", "Tab") in the
        active window, activating window first when given."""
        if window is not None:
            self.activate(window)
        self.xdotool("key", "--delay", 60, *keys)

    def alt_f4(self, window):
        self.key("alt+F4", window=window)

    def panel_close(self, window):
        """What a panel's close does: asks the window manager to close the window."""
        event = protocol.event.ClientMessage(
            window=self.dpy.create_resource_object("window", window),
            client_type=self.dpy.intern_atom("_NET_CLOSE_WINDOW"), data=(32, [X.CurrentTime, 2, 0, 0, 0]))
        self.root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self.dpy.flush()

    def click(self, x, y):
        self.xdotool("mousemove", x, y, "sleep", 0.2, "click", 1)

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.display, "-window", "root", path], check=True, timeout=30)
        return path


def main(body):
    """Runs body(bin_dir, shots) as a test script: argv[1] is the build's bin
    folder, argv[2] (optional) a folder for screenshots. Exits 77 when the
    desktop tools or the demo content are missing."""
    bin_dir = os.path.abspath(sys.argv[1])
    shots = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else None
    skip_unless_ready(bin_dir)
    if shots:
        os.makedirs(shots, exist_ok=True)
    body(bin_dir, shots)
    print(os.path.basename(sys.argv[0]) + ": passed")
    sys.exit(0)
