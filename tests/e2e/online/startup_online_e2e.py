#!/usr/bin/python3
"""The start of the program against the real varnelo-service, one scenario
per state of the service, watched through the trace.

Each start gets its own temporary folder whose data folder already holds the
demo content (version 1.0.0 as built), and its own service on a free loopback
port: content current; newer content (the download window, its package and
signature, the install, then the splash and the main window); the service
stopped; a tampered package; the download window closed in its first second;
publisher news dismissed for good; and everything at once.

usage: startup_online_e2e.py <build/bin folder> <demo data folder> <secret key file> [screenshot folder]
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
import e2e_harness as harness  # noqa: E402
from e2e_harness import expect_equal, fail, is_window  # noqa: E402

NEW_VERSION = "1.0.1"
OLDER_VERSION = "0.9.0"
SCREEN = harness.SCREEN
DOWNLOAD_WINDOW = (414, 170)
PUBLISHER_WINDOW = (414, 304)


class Start:
    """One start of the program, with its own temporary folder and trace."""

    def __init__(self, program, display, work, base, tmp=None):
        self.work = work
        os.makedirs(work, exist_ok=True)
        self.display = display
        self.proc, self.trace, _, self.tmp = harness.start_program(
            program, display, work, tmp,
            dict(harness.service_env(base, "127.0.0.1:1"), VARNELO_AUTO_ANSWER="4=NO,47=NO,OK"))
        self.data = os.path.join(self.tmp, "Varnelo")

    def events(self):
        return self.trace.events()

    def wait_for(self, what, match, since=0, timeout=harness.TIMEOUT):
        return self.trace.wait_for(what, match, since, timeout, self.proc)

    def wait_for_main(self):
        self.wait_for("the main window", lambda e: is_window(e, "frmMain", "shown"))
        self.wait_for("the end of the startup", lambda e: is_window(e, "frmStartUp", "shown"))

    def installed_version(self):
        with open(os.path.join(self.data, "vrndata.ver"), encoding="utf-8") as f:
            return f.readline().strip()

    def stop(self):
        harness.kill(self.proc)

    def screenshot(self, path):
        if path:
            subprocess.run(["import", "-display", self.display, "-window", "root", path], check=True)


def milestones(events):
    """What a learner sees, in order: windows shown and messages."""
    out = []
    for e in events:
        if e["ev"] == "window" and e["state"] == "shown" and e["name"] not in ("frmMessage", "frmStartUp"):
            out.append(e["name"])
        elif e["ev"] == "message":
            out.append(e["id"])
    return out


OFFER = ("1", "4", "47")
PREPARING = "3001"


def without_offer(seen):
    """What the content update, splash and news show: without the program
    update's messages (message 1 when the service is unreachable, the declined
    offers) and the please-wait box of the first steps (data folder, updater)."""
    return [m for m in seen if m not in OFFER and m != PREPARING]


def click(display, x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "sleep", "0.1", "click", "1"],
                   env=dict(os.environ, DISPLAY=display), check=True)


def centred(size):
    return (SCREEN[0] - size[0]) // 2, (SCREEN[1] - size[1]) // 2


def content_queries_after_main(start):
    main = next(i for i, e in enumerate(start.events()) if is_window(e, "frmMain", "shown"))
    start.wait_for("the first content query", lambda e: e["ev"] == "sql", main)


def downloads(events, state):
    return [e["url"] for e in events if e["ev"] == "download" and e["state"] == state]


class Scenarios:
    def __init__(self, bin_dir, demo_data, key, shots):
        self.bin_dir = bin_dir
        self.program = os.path.join(bin_dir, "varnelo")
        self.service_program = os.path.join(bin_dir, "varnelo-service")
        self.demo_data = demo_data
        self.key = key
        self.shots = shots
        self.work = tempfile.mkdtemp(prefix="vrn-e2e-online-")
        self.x = harness.XServer()
        self.running = []

    def close(self):
        for r in self.running:
            r.stop()
        self.x.stop()
        if os.environ.get("VARNELO_KEEP_E2E") is None:
            shutil.rmtree(self.work, ignore_errors=True)
        else:
            print("kept", self.work)

    def make_packages(self):
        """A newer and an older package signed with the build's key, and a tampered copy of the newer."""
        folder = os.path.join(self.work, "packages")
        for version, name in ((NEW_VERSION, "new"), (OLDER_VERSION, "older")):
            harness.make_content_package(self.bin_dir, self.demo_data, self.key, version,
                                         os.path.join(folder, name, "vrndata.giz"))
        self.new_package = os.path.join(folder, "new", "vrndata.giz")
        self.older_package = os.path.join(folder, "older", "vrndata.giz")
        self.tampered = os.path.join(folder, "tampered", "vrndata.giz")
        os.makedirs(os.path.dirname(self.tampered))
        shutil.copy(self.new_package + ".sig", self.tampered + ".sig")
        with open(self.new_package, "rb") as f:
            body = bytearray(f.read())
        body[len(body) // 2] ^= 0x5A
        with open(self.tampered, "wb") as f:
            f.write(body)

    def service(self, name, lines):
        s = harness.Service(self.service_program, os.path.join(self.work, name, "service"), lines)
        self.running.append(s)
        return s

    def start(self, name, base, tmp=None):
        folder = os.path.join(self.work, name)
        if tmp is None:
            tmp = os.path.join(folder, "tmp")
            shutil.copytree(self.demo_data, os.path.join(tmp, "Varnelo"))
        s = Start(self.program, self.x.display, folder, base, tmp)
        self.running.append(s)
        return s

    def shot(self, name):
        return os.path.join(self.shots, name) if self.shots else None

    # --- scenarios ---

    def current_content(self):
        svc = self.service("current", ["dataversion.vrn = 1.0.0"])
        s = self.start("current", svc.base)
        s.wait_for_main()
        ev = s.events()
        if not any(e["ev"] == "request" and e["url"].endswith("p_all_getdbver.asp") for e in ev):
            fail("the content version was not asked")
        expect_equal("current content: what is seen", without_offer(milestones(ev)), ["frmSplash", "frmMain"])
        # Once the splash has gone, the main window is the only window on the
        # screen (the startup window is never mapped), and it carries the icon.
        s.wait_for("the splash to go", lambda e: is_window(e, "frmSplash", "unloaded"))
        env = dict(os.environ, DISPLAY=s.display)
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Varnelo 2$"], env=env,
                               capture_output=True, text=True).stdout.split()
        expect_equal("windows on the screen", len(found), 1)
        geometry = subprocess.run(["xdotool", "getwindowgeometry", found[0]], env=env, capture_output=True,
                                  text=True).stdout
        if "1004x724" not in geometry:
            fail("the window on the screen is not the main window: " + geometry)
        icon = subprocess.run(["xprop", "-id", found[0], "_NET_WM_ICON"], env=env, capture_output=True, text=True).stdout
        if "Icon (64 x 64)" not in icon:
            fail("the main window carries no program icon: " + icon[:200])
        s.stop()

    def newer_content(self):
        # Slow enough to see the window at work; the package is about 4 MB.
        svc = self.service("newer", ["dataversion.vrn = " + NEW_VERSION, "package = " + self.new_package,
                                     "download_rate = 1536"])
        s = self.start("newer", svc.base)
        progress = s.wait_for("download progress", lambda e: e["ev"] == "download" and e["state"] == "progress"
                              and e["url"].endswith("vrndata.giz") and e["bytes"] > e["total"] // 4)
        if progress["bytes"] < progress["total"]:
            s.screenshot(self.shot("download-window.png"))
        s.wait_for("the splash", lambda e: is_window(e, "frmSplash", "shown"))
        time.sleep(0.5)
        s.screenshot(self.shot("splash.png"))
        s.wait_for_main()
        ev = s.events()
        expect_equal("newer content: what is seen", without_offer(milestones(ev)),
                     ["4006", "frmClassDownload", "3007", "4007", "frmSplash", "frmMain"])
        expect_equal("files downloaded", downloads(ev, "complete"),
                     [svc.base + "vrn_download/vrndata.giz", svc.base + "vrn_download/vrndata.giz.sig"])
        installs = [e for e in ev if e["ev"] == "install"]
        if len(installs) != 1 or not installs[0]["installed"]:
            fail("the package was not installed: %r" % installs)
        expect_equal("installed version", s.installed_version(), NEW_VERSION)
        leftovers = [n for n in os.listdir(s.tmp) + [os.path.join(w, m) for w in glob.glob(os.path.join(s.tmp, "varnelo-*"))
                                                     for m in os.listdir(w)]
                     if os.path.basename(n).startswith(("vrndata.giz", "vrndata.exe", "classdata"))]
        expect_equal("downloaded files left behind", leftovers, [])
        s.stop()

    def service_stopped(self):
        svc = self.service("stopped", ["dataversion.vrn = " + NEW_VERSION, "package = " + self.new_package])
        base = svc.base
        svc.stop()
        self.running.remove(svc)
        s = self.start("stopped", base)
        s.wait_for_main()
        ev = s.events()
        expect_equal("service stopped: what is seen", without_offer(milestones(ev)), ["frmSplash", "frmMain"])
        expect_equal("downloads", downloads(ev, "start"), [])
        expect_equal("installed version", s.installed_version(), "1.0.0")
        s.stop()

    def tampered_package(self):
        svc = self.service("tampered", ["dataversion.vrn = " + NEW_VERSION, "package = " + self.tampered])
        s = self.start("tampered", svc.base)
        before = open(os.path.join(s.data, "vrnbase.mdb"), "rb").read()
        s.wait_for_main()
        content_queries_after_main(s)
        ev = s.events()
        seen = without_offer(milestones(ev))
        if "4007" in seen:
            fail("a tampered package was reported installed: %r" % seen)
        expect_equal("tampered: what is seen", seen, ["4006", "frmClassDownload", "3007", "4008", "frmSplash", "frmMain"])
        installs = [e for e in ev if e["ev"] == "install"]
        if len(installs) != 1 or installs[0]["installed"] or "signature" not in installs[0].get("error", "").lower():
            fail("the tampered package was not refused for its signature: %r" % installs)
        expect_equal("installed version", s.installed_version(), "1.0.0")
        if open(os.path.join(s.data, "vrnbase.mdb"), "rb").read() != before:
            fail("the content database changed")
        s.stop()

    def older_content(self):
        """A service announcing an older version, with a validly signed older package: refused."""
        svc = self.service("older", ["dataversion.vrn = " + OLDER_VERSION, "package = " + self.older_package])
        s = self.start("older", svc.base)
        before = open(os.path.join(s.data, "vrnbase.mdb"), "rb").read()
        s.wait_for_main()
        ev = s.events()
        expect_equal("older content: what is seen", without_offer(milestones(ev)),
                     ["4006", "frmClassDownload", "3007", "4009", "frmSplash", "frmMain"])
        installs = [e for e in ev if e["ev"] == "install"]
        if len(installs) != 1 or installs[0]["installed"] or "not newer" not in installs[0].get("error", ""):
            fail("the older package was not refused as older: %r" % installs)
        expect_equal("older content: installed version", s.installed_version(), "1.0.0")
        if open(os.path.join(s.data, "vrnbase.mdb"), "rb").read() != before:
            fail("the content database changed")
        s.stop()

    def closed_in_first_second(self):
        svc = self.service("closed", ["dataversion.vrn = " + NEW_VERSION, "package = " + self.new_package])
        s = self.start("closed", svc.base)
        s.wait_for("the download window", lambda e: is_window(e, "frmClassDownload", "shown"))
        left, top = centred(DOWNLOAD_WINDOW)
        click(s.display, left + 380 + 13, top + 5 + 13)
        s.wait_for_main()
        ev = s.events()
        expect_equal("closed at once: downloads", downloads(ev, "start"), [])
        if not any(is_window(e, "frmClassDownload", "unloaded") for e in ev):
            fail("the download window was not unloaded")
        expect_equal("closed at once: what is seen", without_offer(milestones(ev)), ["4006", "frmClassDownload", "frmSplash", "frmMain"])
        expect_equal("installed version", s.installed_version(), "1.0.0")
        s.stop()

    def everything_then_next_start(self):
        svc = self.service("all", ["dataversion.vrn = " + NEW_VERSION, "package = " + self.new_package,
                                   "news.vrn = {base}news/vrn/", "version.vrn = 99.0.0", "version.vrnbig = 0"])
        s = self.start("all", svc.base)
        s.wait_for("the publisher window", lambda e: is_window(e, "frmPublisher", "shown"))
        time.sleep(1.5)  # the news page loads
        s.screenshot(self.shot("publisher.png"))
        left, top = centred(PUBLISHER_WINDOW)
        click(s.display, left + 22 + 30, top + 256 + 8)        # 下次不要再顯示此訊息
        click(s.display, left + 162 + 42, top + 258 + 13)       # 確定
        s.wait_for_main()
        ev = s.events()
        seen = milestones(ev)
        # The program-update offer (messages 4 or 47, declined) sits between
        # the news and the content check when the program has it.
        offer = [m for m in seen if m in OFFER]
        preparing = seen[:seen.index("frmPublisher")] if "frmPublisher" in seen else []
        if not preparing or set(preparing) != {PREPARING}:
            fail("before the news: %r" % preparing)
        expect_equal("everything: what is seen", seen,
                     preparing + ["frmPublisher"] + offer + ["4006", "frmClassDownload", "3007", "4007", "frmSplash", "frmMain"])
        with open(os.path.join(s.data, "setup.set"), "rb") as f:
            expect_equal("stored news address", f.read(), ("publisher=%snews/vrn/\r\n" % svc.base).encode())
        expect_equal("installed version", s.installed_version(), NEW_VERSION)
        s.stop()

        again = self.start("again", svc.base, tmp=s.tmp)
        again.wait_for_main()
        ev = again.events()
        if any(e["ev"] == "window" and e["name"] == "frmPublisher" for e in ev):
            fail("the dismissed news came back")
        expect_equal("next start: what is seen", without_offer(milestones(ev)),
                     ["frmSplash", "frmMain"])
        again.stop()


def main():
    bin_dir, demo_data, key = (os.path.abspath(a) for a in sys.argv[1:4])
    shots = sys.argv[4] if len(sys.argv) > 4 else None
    if not os.path.exists(os.path.join(demo_data, "vrnbase.mdb")):
        print("no demo data folder in %s: the build made none" % demo_data)
        return 1
    if shots:
        os.makedirs(shots, exist_ok=True)
    s = Scenarios(bin_dir, demo_data, key, shots)
    try:
        s.make_packages()
        for scenario in (s.current_content, s.service_stopped, s.newer_content, s.tampered_package, s.older_content,
                         s.closed_in_first_second, s.everything_then_next_start):
            scenario()
            print(scenario.__name__, "passed", flush=True)
    finally:
        s.close()
    print("online startup end to end: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
