#!/usr/bin/python3
"""The update offer of the startup, against the real varnelo-service on
loopback, watched through the program's trace: the messages each pair of
versions brings, an unreachable service, an accepted update that starts the
updater and ends the program, and a missing or broken updater.

usage: update_offer_e2e.py <build/bin folder> <program version, major.minor.patch>
"""
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
import e2e_harness as harness  # noqa: E402
from e2e_harness import expect_equal, fail, is_window, wait_until  # noqa: E402


class Offer:
    def __init__(self, bin_dir, version, display, work):
        self.bin_dir = bin_dir
        self.version = version
        self.display = display
        self.work = work
        self.running = []
        self.runs = 0

    def service(self, current, reinstall):
        # The content version of the installed package, so that no content
        # update follows the offer.
        folder = os.path.join(self.work, "service-%d" % len(self.running))
        service = harness.Service(os.path.join(self.bin_dir, "varnelo-service"), folder,
                                  ["version.vrn = " + current, "version.vrnbig = " + reinstall,
                                   "dataversion_file.vrn = " + os.path.join(self.bin_dir, "giz", "vrndata.ver")])
        self.running.append(service)
        return service

    def start(self, base, update_host, answers, tmp=None, program=None):
        """One program run against a service, answering the offer as told;
        runs that pass one tmp, one after the other, unpack the content once."""
        self.runs += 1
        proc, trace, _, tmp = harness.start_program(
            program or os.path.join(self.bin_dir, "varnelo"), self.display,
            os.path.join(self.work, "run-%d" % self.runs), tmp,
            dict(harness.service_env(base, update_host), VARNELO_AUTO_ANSWER=answers))
        self.running.append(proc)
        return proc, trace, tmp

    def stop(self):
        for r in self.running:
            if isinstance(r, harness.Service):
                r.stop()
            else:
                harness.kill(r)


def settle(proc, trace):
    """The startup went on to the main window, or the program ended."""
    wait_until("the main window or the program's end",
               lambda: proc.poll() is not None or trace.has(lambda e: is_window(e, "frmMain", "loaded")), 90)


def messages(trace):
    """The messages of the startup, up to the main window."""
    ids = []
    for e in trace.events():
        if is_window(e, "frmMain", "loaded"):
            break
        if e["ev"] == "message" and e["mode"] != "progress":
            ids.append(e["id"])
    return ids


def loaded(trace, window):
    return trace.has(lambda e: is_window(e, window, "loaded"))


def messages_follow_the_versions(offer):
    v = offer.version
    cases = (
        ("current version: nothing offered", v, v, []),
        ("error answer counts as 0", "err_no_such", "ERR_X", []),
        ("newer version, declined", "99.0.0", v, ["4"]),
        ("newer by number, not by text", "10.0.0", "0", ["4"]),
        ("same by number, longer text", v + ".0", "0", []),
        ("reinstall version newer", v, "99.0.0", ["47"]),
        ("minor part marks a reinstall", "99.9.0", "0", ["47"]),
    )
    tmp = None
    for name, current, reinstall, want in cases:
        service = offer.service(current, reinstall)
        proc, trace, tmp = offer.start(service.base, service.host, "4=NO,47=NO,OK", tmp)
        settle(proc, trace)
        expect_equal(name, messages(trace), want)
        if not loaded(trace, "frmMain"):
            fail(name + ": the startup does not go on")
        harness.kill(proc)
        service.stop()


def unreachable_service_says_so_once(offer):
    port = harness.free_port()
    proc, trace, _ = offer.start("http://127.0.0.1:%d/" % port, "127.0.0.1:%d" % port, "OK")
    settle(proc, trace)
    expect_equal("messages", messages(trace), ["1"])
    if not loaded(trace, "frmMain"):
        fail("the startup does not go on")


def accepted_update_starts_the_updater(offer):
    service = offer.service("99.0.0", offer.version)
    proc, trace, tmp = offer.start(service.base, service.host, "4=YES,OK")
    try:
        code = proc.wait(90)
    except subprocess.TimeoutExpired:
        fail("the program did not end")
    expect_equal("exit code", code, 0)
    expect_equal("messages", messages(trace), ["4"])
    processes = [e for e in trace.events() if e["ev"] == "process"]
    if not processes:
        fail("no process started")
    # In the program's private working folder below TMP.
    updater_folder = os.path.join(tmp, "varnelo-%d" % os.geteuid(), "Quendry")
    expect_equal("the program started", processes[-1]["program"], updater_folder + "/updater")
    expect_equal("its arguments", processes[-1]["args"], ["vrn_updater", service.host])
    if not trace.has(lambda e: e["ev"] == "exit"):
        fail("no exit traced")
    for window in ("frmMain", "frmSplash"):
        if loaded(trace, window):
            fail(window + " was loaded")
    expect_equal("setup.txt size", os.path.getsize(os.path.join(updater_folder, "setup.txt")),
                 len((offer.bin_dir + "\r\n").encode()))

    # The updater really runs: it logs to its folder and ends on its own (this
    # build folder is no installation it may replace).
    log = os.path.join(updater_folder, "updater.log")

    def read_log():
        try:
            with open(log, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""
    wait_until("the updater's end in its log", lambda: b" end " in read_log(), 60)
    if ("start vrn_updater " + service.host).encode() not in read_log():
        fail("the updater's log has no start line: %r" % read_log())


def missing_or_broken_updater_says_so(offer):
    service = offer.service("99.0.0", offer.version)
    tmp = None
    for broken in (False, True):
        name = "broken" if broken else "missing"
        # An installation of the program alone: no updater beside it, or one
        # that is no program at all.
        app = os.path.join(offer.work, name)
        os.makedirs(app)
        shutil.copy(os.path.join(offer.bin_dir, "varnelo"), os.path.join(app, "varnelo"))
        if broken:
            with open(os.path.join(app, "varnelo-updater"), "w") as f:
                f.write("not a program")
        proc, trace, tmp = offer.start(service.base, service.host, "4=YES,OK", tmp, os.path.join(app, "varnelo"))
        settle(proc, trace)
        # Without its content package beside it the data folder stays empty,
        # so the content check that follows the offer asks for a download.
        expect_equal(name, messages(trace), ["4", "5", "40061"])
        if not loaded(trace, "frmMain"):
            fail(name + ": the startup does not go on")
        harness.kill(proc)


CASES = (messages_follow_the_versions, unreachable_service_says_so_once, accepted_update_starts_the_updater,
         missing_or_broken_updater_says_so)


def run(case, bin_dir, version, display, work):
    offer = Offer(bin_dir, version, display, work)
    try:
        case(offer)
    finally:
        offer.stop()


def main():
    bin_dir, version = os.path.abspath(sys.argv[1]), sys.argv[2]
    harness.run_cases("vrn-e2e-offer-", CASES,
                      lambda case, display, work: run(case, bin_dir, version, display, work))


if __name__ == "__main__":
    main()
