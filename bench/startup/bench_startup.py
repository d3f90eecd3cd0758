#!/usr/bin/python3
"""Start-up: the program from its process start to its main window's four
views loaded, against a bare window of four web views that loads the same
four pages from files (bench_startup_bare), alternating in one run.

    bench/startup/bench_startup.py BUILD [--before OTHER_VARNELO] [--runs N] [--first-runs M]

BUILD is a build with -DVARNELO_BUILD_BENCH=ON (its bin/ holds varnelo,
varnelo-service, bench_startup_bare and giz/). --before names the program
of another build (with its giz/ beside it) to time in the same rounds, so a
change is measured against what it changes.

Every program runs on a private X server against a local service that
answers that everything is current (no news, no newer program, the content
version installed). Two kinds of start:
  warm   the data folder already filled by an earlier start;
  first  an empty folder: the program unpacks its content package first.
The bare window has no data folder; it runs in both rounds as the baseline.

The time is taken from just before the process is started until the fourth
view has reported its page loaded: the program's trace (its "pageLoaded"
events of the main window's views) and the bare window's report file, read
the same way. Memory is the PSS of the process and all its descendants
(/proc/PID/smaps_rollup) one second after that. Prints the median, the
spread (min to max) and the ratios to the bare window, and the trace of one
warm start of each program with its times from the process start.
"""
import argparse
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e", "online"))
import e2e_harness as harness  # noqa: E402
import startup_online_e2e as online  # noqa: E402

MAIN_VIEWS = harness.MAIN_VIEWS
POLL = 0.002
TIMEOUT = 60
SETTLE = 1.0


def start_service(program, folder, data_version):
    """varnelo-service on a free loopback port, answering that all is current:
    the content version installed, the program's own versions, no news."""
    demo = subprocess.run([program, "--print-demo-config"], capture_output=True, text=True, check=True).stdout
    versions = [line for line in demo.splitlines() if line.startswith("version.")]
    return online.Service(program, folder, ["dataversion.vrn = " + data_version] + versions)


class Tail:
    """The JSON lines appended to a file, read as they come."""

    def __init__(self, path):
        self.path = path
        self.pos = 0
        self.rest = b""

    def read(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(self.pos)
                chunk = f.read()
        except FileNotFoundError:
            return []
        self.pos += len(chunk)
        lines = (self.rest + chunk).split(b"\n")
        self.rest = lines.pop()
        return [json.loads(line) for line in lines if line.strip()]


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except (OSError, IndexError):
            continue
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children.get(p, []))
    return out


def pss_kib(pid):
    total = 0
    for p in descendants(pid):
        try:
            with open("/proc/%d/smaps_rollup" % p) as f:
                m = re.search(r"^Pss:\s+(\d+) kB", f.read(), re.M)
            total += int(m.group(1)) if m else 0
        except OSError:
            continue
    return total


def run_one(argv, env, report, loaded):
    """Starts argv, waits until loaded(events) says the four views are in,
    and returns (milliseconds, PSS in KiB, events)."""
    tail = Tail(report)
    events = []
    start = time.monotonic()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    try:
        while True:
            events += tail.read()
            if loaded(events):
                elapsed = (time.monotonic() - start) * 1000
                break
            if proc.poll() is not None:
                harness.fail("%s ended (code %s) before its views loaded" % (argv[0], proc.returncode))
            if time.monotonic() - start > TIMEOUT:
                harness.fail("%s: no four views loaded in %d s" % (argv[0], TIMEOUT))
            time.sleep(POLL)
        time.sleep(SETTLE)
        pss = pss_kib(proc.pid)
        events += tail.read()
    finally:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait(10)
    return elapsed, pss, events


def program_loaded(events):
    return {e["view"] for e in events if e["ev"] == "pageLoaded" and e["window"] == "frmMain"} >= set(MAIN_VIEWS)


def bare_loaded(events):
    return len({e["view"] for e in events if e["ev"] == "pageLoaded"}) >= 4


class Bench:
    def __init__(self, build, display, work, service_base):
        self.build = build
        self.display = display
        self.work = work
        self.base = service_base
        self.runs = 0

    def env(self, tmp, trace):
        os.makedirs(os.path.join(tmp, "tmpdir"), exist_ok=True)
        env = dict(os.environ, TMP=tmp, TMPDIR=os.path.join(tmp, "tmpdir"), DISPLAY=self.display,
                   VARNELO_TRACE=trace, VARNELO_NO_BROWSER="1", VARNELO_AUTO_ANSWER="4=NO,47=NO,OK",
                   VARNELO_SERVICE_SITE_URL=self.base, VARNELO_WEB_SITE_URL=self.base,
                   VARNELO_UPDATE_HOST="127.0.0.1:1",
                   QTWEBENGINE_CHROMIUM_FLAGS=os.environ.get("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox"))
        env.pop("QT_QPA_PLATFORM", None)
        return env

    def fresh(self, name):
        self.runs += 1
        folder = os.path.join(self.work, "%s-%d" % (name, self.runs))
        os.makedirs(folder)
        return folder

    def program(self, program, tmp=None):
        """One start of a program; tmp is a folder whose data folder is filled
        already (warm), or None for a first start in an empty one."""
        folder = self.fresh("program")
        if tmp is None:
            tmp = os.path.join(folder, "tmp")
            os.makedirs(tmp)
        trace = os.path.join(folder, "trace.jsonl")
        ms, pss, events = run_one([program], self.env(tmp, trace), trace, program_loaded)
        return ms, pss, events, tmp

    def bare(self, pages):
        folder = self.fresh("bare")
        report = os.path.join(folder, "report.jsonl")
        env = self.env(os.path.join(folder, "tmp"), "")
        env.pop("VARNELO_TRACE")
        ms, pss, _ = run_one([os.path.join(self.build, "bin", "bench_startup_bare"), report] + pages, env,
                             report, bare_loaded)
        return ms, pss


def first_pages(events, folder):
    """The main window's first four pages, as files the bare window loads.
    They are served to the program as UTF-8 behind a byte-order mark."""
    paths = []
    for view in MAIN_VIEWS:
        html = next(e["html"] for e in events if e["ev"] == "page" and e["window"] == "frmMain" and e["view"] == view)
        path = os.path.join(folder, view + ".htm")
        with open(path, "wb") as f:
            f.write(b"\xef\xbb\xbf" + html.encode("utf-8"))
        paths.append(path)
    return paths


def figures(values):
    return statistics.median(values), min(values), max(values)


def print_row(label, times, pss, bare_times, bare_pss):
    t_med, t_min, t_max = figures(times)
    m_med = statistics.median(pss)
    print("  %-22s %7.0f ms  (%4.0f .. %4.0f)  %7.1f MiB   time %.2fx   memory %.2fx"
          % (label, t_med, t_min, t_max, m_med / 1024, t_med / statistics.median(bare_times),
             m_med / statistics.median(bare_pss)))


def print_bare(times, pss):
    t_med, t_min, t_max = figures(times)
    print("  %-22s %7.0f ms  (%4.0f .. %4.0f)  %7.1f MiB" % ("bare window", t_med, t_min, t_max,
                                                             statistics.median(pss) / 1024))


def print_trace(label, events, elapsed):
    """The trace of one start, each event's time counted from the process
    start (the trace's own clock starts with its first event)."""
    last = max(e["t"] for e in events if e["ev"] == "pageLoaded" and e["window"] == "frmMain")
    shift = elapsed - last
    print("\n%s (ms from the process start; the trace's clock starts %.0f ms after it)" % (label, shift))
    for e in events:
        what = e["ev"]
        if what == "window":
            what += " %s %s" % (e["name"], e["state"])
        elif what in ("page", "pageLoaded"):
            what += " %s/%s" % (e["window"], e["view"])
        elif what == "message":
            what += " %s %s" % (e["mode"], e["id"])
        elif what in ("request", "response"):
            what += " " + e["url"].rsplit("/", 1)[-1] + (" " + e["text"] if "text" in e else "")
        elif what == "sql":
            what += " " + e["text"][:60]
        elif what in ("unpack", "install"):
            what += " ok" if e.get("ok", e.get("installed")) else " failed"
        print("  %6.0f  %s" % (e["t"] + shift, what))
        if e["ev"] == "pageLoaded" and e["window"] == "frmMain" and e["t"] == last:
            break


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build")
    ap.add_argument("--before", help="the varnelo of another build, timed in the same rounds")
    ap.add_argument("--runs", type=int, default=15, help="warm rounds")
    ap.add_argument("--first-runs", type=int, default=5, help="first-start rounds")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    programs = [("after", os.path.join(build, "bin", "varnelo"))]
    if a.before:
        programs.insert(0, ("before", os.path.abspath(a.before)))
    for _, p in programs + [("bare", os.path.join(build, "bin", "bench_startup_bare"))]:
        if not os.access(p, os.X_OK):
            print("missing %s (configure with -DVARNELO_BUILD_BENCH=ON and build)" % p)
            return 2
    with open(os.path.join(build, "demo-data", "Varnelo", "vrndata.ver"), encoding="utf-8") as f:
        data_version = f.readline().strip()

    work = tempfile.mkdtemp(prefix="vrn-bench-startup-")
    x = harness.XServer()
    service = start_service(os.path.join(build, "bin", "varnelo-service"), os.path.join(work, "service"), data_version)
    try:
        b = Bench(build, x.display, work, service.base)
        warm_tmp = {}
        for name, program in programs:
            ms, pss, events, warm_tmp[name] = b.program(program)
        pages = first_pages(events, work)
        b.bare(pages)  # the engine's own files into the page cache too

        print("load average before: %s" % " ".join(open("/proc/loadavg").read().split()[:3]))
        traces = {}

        def rounds(n, warm):
            results = {k: ([], []) for k in ["bare"] + [name for name, _ in programs]}
            for round_ in range(n):
                order = [("bare", None)] + programs
                # Alternate who goes first, so neither always follows the other.
                if round_ % 2:
                    order.reverse()
                for name, program in order:
                    if program is None:
                        ms, pss = b.bare(pages)
                    else:
                        ms, pss, events, _ = b.program(program, warm_tmp[name] if warm else None)
                        if warm:
                            traces[name] = (events, ms)
                    results[name][0].append(ms)
                    results[name][1].append(pss)
            return results

        results = rounds(a.runs, warm=True)
        first_results = rounds(a.first_runs, warm=False)
        print("load average after: %s" % " ".join(open("/proc/loadavg").read().split()[:3]))

        for title, res, n in (("warm start", results, a.runs), ("first start", first_results, a.first_runs)):
            if n == 0:
                continue
            print("\n%s, %d rounds: process start -> four views loaded, median (min .. max), PSS median"
                  % (title, n))
            print_bare(*res["bare"])
            for name, _ in programs:
                print_row("varnelo " + name, res[name][0], res[name][1], *res["bare"])
        for name, _ in programs:
            if name in traces:
                print_trace("trace of the last warm start, varnelo " + name, *traces[name])
    finally:
        service.stop()
        x.stop()
        if os.environ.get("VARNELO_KEEP_BENCH") is None:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("kept", work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
