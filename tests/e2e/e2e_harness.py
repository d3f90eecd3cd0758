"""What the end-to-end scripts share: a private X server, the program
started on a temporary folder of its own, its trace read as events, clicks
inside its pages through the browser engine's remote debugging and on its
native widgets through xdotool.
"""
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

import websocket

TIMEOUT = 60
MAIN_VIEWS = ("webListMain", "webListSub", "webSoundRule", "webWords")
SCREEN = (1280, 1024)
WINDOW = (1004, 724)


def fail(message):
    raise AssertionError(message)


def wait_until(what, predicate, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    fail("timed out waiting for " + what)


def end(proc):
    """Asks a process to end, and ends it when it does not within 10 s."""
    proc.terminate()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(10)


def kill(proc):
    """Ends a process at once if it still runs (a program under test)."""
    if proc.poll() is None:
        proc.kill()
        proc.wait(10)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class XServer:
    """A private X server of a known size, so window positions are known.
    It keeps its root properties (Xft.dpi, a work area) between clients;
    extra_args go to Xvfb (for example -dpi)."""

    def __init__(self, size=SCREEN, extra_args=()):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % tuple(size), "-nolisten", "tcp",
             "-noreset", *extra_args],
            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            fail("Xvfb did not start")
        self.display = ":" + number

    def stop(self):
        end(self.proc)


class Trace:
    def __init__(self, path):
        self.path = path

    def events(self):
        try:
            with open(self.path, encoding="utf-8", errors="replace") as f:
                lines = [line for line in f if line.endswith("\n") and line.strip()]
        except FileNotFoundError:
            return []
        # The program may be writing a line right now (read whole lines only),
        # and a new start of it begins the file anew while this reads it: a
        # line torn that way is read again whole at the next look.
        events = []
        for line in lines:
            try:
                events.append(json.loads(line))
            except ValueError:
                pass
        return events

    def wait_for(self, what, match, since=0, timeout=TIMEOUT, proc=None):
        """The first event from since on that matches; with proc, the wait
        fails as soon as that process has ended without one."""
        def seen():
            found = next((e for e in self.events()[since:] if match(e)), None)
            if found is None and proc is not None and proc.poll() is not None:
                fail("the program ended (code %s) before %s" % (proc.returncode, what))
            return found
        return wait_until(what, seen, timeout)

    def has(self, match):
        return any(match(e) for e in self.events())


def is_window(e, name, state):
    return e["ev"] == "window" and e["name"] == name and e["state"] == state


def is_message(e, id_):
    return e["ev"] == "message" and e["id"] == id_


class DevTools:
    """Clicks inside the program's pages through the remote-debugging port."""

    def __init__(self, port):
        self.port = port
        self.next_id = 0

    def targets(self):
        try:
            with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % self.port, timeout=5) as r:
                return json.load(r)
        except OSError:
            return []

    def target(self, view):
        # Written pages are addressed page://frmmain/<view>/<n>; the newest counts.
        def find():
            found = [t for t in self.targets() if "/%s/" % view in t.get("url", "")]
            return found[0] if found else None
        return wait_until("a page in " + view, find)

    def call(self, view, method, params):
        ws = websocket.create_connection(self.target(view)["webSocketDebuggerUrl"], timeout=TIMEOUT,
                                         suppress_origin=True)
        try:
            self.next_id += 1
            ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
            while True:
                reply = json.loads(ws.recv())
                if reply.get("id") == self.next_id:
                    if "error" in reply:
                        fail("%s failed: %s" % (method, reply["error"]))
                    return reply.get("result", {})
        finally:
            ws.close()

    def url(self, view):
        found = [t["url"] for t in self.targets() if "/%s/" % view in t.get("url", "")]
        return found[0] if found else None

    def urls(self):
        return {v: self.url(v) for v in MAIN_VIEWS}

    def wait_for_new_pages(self, old, views):
        """Waits until each view shows a page written after old was taken."""
        for view in views:
            wait_until("a new page shown in " + view,
                       lambda: self.url(view) not in (None, old.get(view)) and self.evaluate(
                           view, "document.readyState == 'complete' && document.visibilityState == 'visible'"))

    def evaluate(self, view, expression):
        result = self.call(view, "Runtime.evaluate", {"expression": expression, "returnByValue": True})
        return result.get("result", {}).get("value")

    def click(self, view, selector):
        """A real mouse click (press and release) on the middle of an element."""
        rect = wait_until(
            selector + " in " + view,
            lambda: self.evaluate(view, "(() => { const e = document.querySelector(%s); if (!e) return null;"
                                        " const r = e.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()"
                                  % json.dumps(selector)))
        for kind in ("mousePressed", "mouseReleased"):
            self.call(view, "Input.dispatchMouseEvent",
                      {"type": kind, "x": rect[0], "y": rect[1], "button": "left", "clickCount": 1})


def expect_equal(what, got, want):
    if got != want:
        fail("%s:\n  got  %r\n  want %r" % (what, got, want))


def window_click(display, x, y):
    """Clicks window coordinates of the main window, centred on the screen."""
    left, top = (SCREEN[0] - WINDOW[0]) // 2, (SCREEN[1] - WINDOW[1]) // 2
    subprocess.run(["xdotool", "mousemove", str(left + x), str(top + y), "sleep", "0.2", "click", "1"],
                   env=dict(os.environ, DISPLAY=display), check=True)


def service_env(base, update_host):
    """The program's web services at base (ending in /) and its update host."""
    return {"VARNELO_SERVICE_SITE_URL": base, "VARNELO_WEB_SITE_URL": base, "VARNELO_UPDATE_HOST": update_host}


def no_service_env():
    """The web service at a closed port of our own: the startup hears of no
    network (message 1) and goes on, whatever else runs on this machine."""
    port = free_port()
    return service_env("http://127.0.0.1:%d/" % port, "127.0.0.1:%d" % port)


def program_env(tmp, tmpdir, display, trace, port, extra=None):
    """The environment the program runs in: its own temporary folders, trace,
    debugging port and display, no browser, no web service, and every message
    answered OK; extra adds to it or changes it."""
    # The learner's own data (practice results) stays in the test's folder.
    env = dict(os.environ, TMP=tmp, TMPDIR=tmpdir, DISPLAY=display, VARNELO_TRACE=trace.path,
               XDG_DATA_HOME=os.path.join(os.path.dirname(tmpdir), "user-data"),
               QTWEBENGINE_REMOTE_DEBUGGING=str(port), VARNELO_NO_BROWSER="1", VARNELO_AUTO_ANSWER="OK",
               QTWEBENGINE_CHROMIUM_FLAGS=os.environ.get("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox"),
               **no_service_env())
    env.pop("QT_QPA_PLATFORM", None)
    env.update(extra or {})
    return env


def start_program(program, display, work, tmp=None, env=None, trace_name="trace.jsonl"):
    """The one way the tests start the program: on the temporary folder tmp (a
    new empty one below work when not given), with program_env and env on top
    of it, its trace trace_name in work. Returns the process, its trace, its
    pages and tmp."""
    tmp = tmp or os.path.join(work, "tmp")
    tmpdir = os.path.join(work, "tmpdir")
    os.makedirs(tmp, exist_ok=True)
    os.makedirs(tmpdir, exist_ok=True)
    trace = Trace(os.path.join(work, trace_name))
    port = free_port()
    proc = subprocess.Popen([program], env=program_env(tmp, tmpdir, display, trace, port, env))
    return proc, trace, DevTools(port), tmp


def make_content_package(bin_dir, demo_data, key, version, package):
    """A content package of the demo content as version, signed with key,
    at package (its signature beside it)."""
    data = os.path.join(os.path.dirname(package), "data-" + version, "Varnelo")
    shutil.copytree(demo_data, data)
    with open(os.path.join(data, "vrndata.ver"), "w") as f:
        f.write(version + "\n")
    os.makedirs(os.path.dirname(package), exist_ok=True)
    subprocess.run([os.path.join(bin_dir, "varnelo-content"), "package", data, package, "--key", key,
                    "--stub", os.path.join(bin_dir, "varnelo-package-stub")], check=True, stdout=subprocess.DEVNULL)


class Service:
    """varnelo-service on a loopback port of its own choosing, with a
    configuration of its own (the access key and lines) in folder."""

    def __init__(self, program, folder, lines, access_key="tamrivobedsun"):
        os.makedirs(folder, exist_ok=True)
        self.config = os.path.join(folder, "service.conf")
        with open(self.config, "w", encoding="utf-8") as f:
            f.write("access_key = %s\n" % access_key + "".join(line + "\n" for line in lines))
        self.log = open(os.path.join(folder, "service.log"), "w+")
        self.proc = subprocess.Popen([program, "--config", self.config, "--port", "0"], stdout=self.log,
                                     stderr=subprocess.STDOUT)

        def listening():
            self.log.seek(0)
            m = re.search(r"listening on (http://[^ ]+/)", self.log.read())
            if self.proc.poll() is not None:
                fail("varnelo-service ended: " + open(self.log.name).read())
            return m.group(1) if m else None
        self.base = wait_until("the service to listen", listening, 10)
        self.host = self.base[len("http://"):-1]

    def stop(self):
        end(self.proc)
        self.log.close()


def clean_up(procs, xserver, work):
    """Ends what a script started: programs still running, the X server, and
    the work folder (kept, and named, when VARNELO_KEEP_E2E is set)."""
    for proc in procs:
        kill(proc)
    if xserver:
        xserver.stop()
    if os.environ.get("VARNELO_KEEP_E2E") is None:
        shutil.rmtree(work, ignore_errors=True)
    else:
        print("kept", work)


def run_cases(prefix, cases, run):
    """Runs each case (a function) through run(case, display, work) on one
    private X server, each in a work folder of its own; reports each and
    exits with 1 when any failed, after all have run."""
    work = tempfile.mkdtemp(prefix=prefix)
    x = XServer()
    failed = []
    try:
        for case in cases:
            try:
                run(case, x.display, os.path.join(work, case.__name__))
                print("ok  ", case.__name__)
            except AssertionError as e:
                print("FAIL", case.__name__ + ":", e)
                failed.append(case.__name__)
    finally:
        clean_up([], x, work)
    if failed:
        sys.exit(1)
