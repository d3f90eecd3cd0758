#!/usr/bin/python3
"""The learner's results end to end, across a content update.

First start (no service): exercise 4's first unit is answered word by word,
the first word wrong once; the summary names that word, its retry asks only
that word, and the unit list then carries the unit's mark. Second start on
the same data folder and the same user data, against the real service with
newer content (one word of the unit dropped): the content is updated, and
the mark is still there. The answer boxes and the summaries answer
themselves (VARNELO_AUTO_ANSWER, "summary=RETRY" for the first summary).

usage: practice_e2e.py <build/bin folder> <demo data folder> <secret key file> [screenshot folder]
"""
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
import e2e_harness as harness  # noqa: E402
from e2e_harness import expect_equal, fail  # noqa: E402

# Newer than the demo content by the version rules: only newer content is installed.
NEW_VERSION = "1.0.1"
MENU_4 = (798 + 24, 104 + 24)
CLOSE_4 = (904 + 24, 30 + 24)
VIEW_LIST = "frmexam4/webSelect"
VIEW_PAGE = "frmexam4/webMain"


def trim(value):
    return ("" if value is None else str(value)).strip(" ")


def start(program, display, work, tmp, service_base=None):
    env = {"VARNELO_AUTO_ANSWER": "4=NO,47=NO,summary=RETRY,OK"}
    if service_base:
        env.update(harness.service_env(service_base, "127.0.0.1:1"))
    os.makedirs(work, exist_ok=True)
    trace_name = "trace-%d.jsonl" % len(os.listdir(work))
    proc, trace, devtools, _ = harness.start_program(program, display, work, tmp, env, trace_name)
    return proc, trace, devtools


def wait_main(trace):
    trace.wait_for("the main window", lambda e: e["ev"] == "window" and e["name"] == "frmMain" and e["state"] == "shown")
    trace.wait_for("the splash to go", lambda e: e["ev"] == "window" and e["name"] == "frmSplash" and e["state"] == "unloaded")


def open_exercise4(display, trace, devtools):
    mark = len(trace.events())
    harness.window_click(display, *MENU_4)
    trace.wait_for("frmExam4 shown", lambda e: e["ev"] == "window" and e["name"] == "frmExam4" and e["state"] == "shown", mark)
    harness.wait_until("the unit list", lambda: devtools.evaluate(VIEW_LIST, "document.readyState") == "complete"
                       and devtools.evaluate(VIEW_LIST, "document.querySelectorAll('td[onclick]').length") > 0)


def unit_mark(devtools, unit):
    return devtools.evaluate(VIEW_LIST, "(function(){var c = document.querySelector(\"td[onclick*='cmd:%s']\");"
                                        "var m = c && c.parentNode.querySelector('[data-progress-mark]');"
                                        "return m ? m.textContent : '';})()" % unit)


def type_answer(devtools, word, text, trace):
    harness.wait_until("the page of " + word, lambda: devtools.evaluate(VIEW_PAGE, "typeof tmpWord == 'string' ? tmpWord : ''") == word
                       and devtools.evaluate(VIEW_PAGE, "document.visibilityState") == "visible")
    mark = len(trace.events())
    devtools.click(VIEW_PAGE, "#inputword")
    devtools.evaluate(VIEW_PAGE, "document.getElementById('inputword').value = ''")
    devtools.call(VIEW_PAGE, "Input.insertText", {"text": text})
    for kind in ("keyDown", "keyUp"):
        params = {"type": kind, "key": "Enter", "code": "Enter", "windowsVirtualKeyCode": 13}
        if kind == "keyDown":
            params["text"] = "\r"
        devtools.call(VIEW_PAGE, "Input.dispatchKeyEvent", params)
    return trace.wait_for("the answer to " + word, lambda e: e["ev"] == "progress" and e["what"] == "answer"
                          and e["item"] == word, mark)


def progress_events(trace, what):
    return [e for e in trace.events() if e["ev"] == "progress" and e["what"] == what]


def first_start(program, display, work, tmp, words, unit, shots):
    proc, trace, devtools = start(program, display, work, tmp)
    try:
        wait_main(trace)
        open_exercise4(display, trace, devtools)
        mark = len(trace.events())
        devtools.click(VIEW_LIST, "td[onclick*=\"cmd:%s'\"]" % unit)
        trace.wait_for("the unit's page", lambda e: e["ev"] == "page" and e["window"] == "frmExam4" and e["view"] == "webMain", mark)

        missed = words[0]
        answer = type_answer(devtools, missed, missed + "x", trace)
        expect_equal("the wrong answer as written", (answer["right"], answer["answer"], answer["firstTry"]),
                     (False, missed + "x", True))
        for word in words:
            type_answer(devtools, word, word, trace)

        summary = trace.wait_for("the summary", lambda e: e["ev"] == "progress" and e["what"] == "summary", mark)
        expect_equal("summary", (summary["total"], summary["firstRight"], summary["missed"]),
                     (len(set(words)), len(set(words)) - 1, [unit + "/" + missed]))
        # The retry (pressed by the auto answer) asks only the missed word.
        retry_page = trace.wait_for("the retry's page", lambda e: e["ev"] == "page" and e["view"] == "webMain"
                                    and e["window"] == "frmExam4", trace.events().index(summary))
        if " var tmpWord = '%s';" % missed not in retry_page["html"] or "cmd:NEXT:" in retry_page["html"]:
            fail("the retry does not ask %r alone" % missed)
        if shots:
            subprocess.run(["import", "-display", display, "-window", "root", os.path.join(shots, "practice-retry.png")], check=True)
        type_answer(devtools, missed, missed, trace)
        retried = trace.wait_for("the retry's summary", lambda e: e["ev"] == "progress" and e["what"] == "summary"
                                 and e["retry"], trace.events().index(summary) + 1)
        expect_equal("retry summary", (retried["total"], retried["firstRight"], retried["missed"]), (1, 1, []))

        want = "\u2714 %d/%d" % (len(set(words)) - 1, len(set(words)))
        harness.wait_until("the unit's mark", lambda: unit_mark(devtools, unit) == want)
        if shots:
            subprocess.run(["import", "-display", display, "-window", "root", os.path.join(shots, "practice-marks.png")], check=True)
        # The written unit list is the exercise's own.
        for e in trace.events():
            if e["ev"] == "page" and "data-progress-mark" in e["html"]:
                fail("a written page carries a mark")
        return want
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait(10)


def make_newer_package(bin_dir, demo_data, key, work, unit, dropped):
    data = os.path.join(work, "package", "Varnelo")
    shutil.copytree(demo_data, data)
    with open(os.path.join(data, "vrndata.ver"), "w") as f:
        f.write(NEW_VERSION + "\n")
    db = sqlite3.connect(os.path.join(data, "vrnbase.mdb"))
    db.execute("delete from jwords where trim(word) = ? and S_UNIT like ?", (dropped, unit + "%"))
    db.commit()
    db.close()
    package = os.path.join(work, "package", "out", "vrndata.giz")
    os.makedirs(os.path.dirname(package))
    subprocess.run([os.path.join(bin_dir, "varnelo-content"), "package", data, package, "--key", key,
                    "--stub", os.path.join(bin_dir, "varnelo-package-stub")], check=True, stdout=subprocess.DEVNULL)
    return package


def main():
    bin_dir, demo_data, key = (os.path.abspath(a) for a in sys.argv[1:4])
    shots = os.path.abspath(sys.argv[4]) if len(sys.argv) > 4 else None
    if not os.path.exists(os.path.join(demo_data, "vrnbase.mdb")):
        print("no demo data folder in %s: the build made none" % demo_data)
        return 1
    if shots:
        os.makedirs(shots, exist_ok=True)
    program = os.path.join(bin_dir, "varnelo")
    work = tempfile.mkdtemp(prefix="vrn-e2e-practice-")
    tmp = os.path.join(work, "tmp")
    shutil.copytree(demo_data, os.path.join(tmp, "Varnelo"))
    db = sqlite3.connect(os.path.join(tmp, "Varnelo", "vrnbase.mdb"))
    unit = trim(db.execute("select unitcode from p_unit where unitcode like 'S%'").fetchone()[0])
    # In the order the exercise reads them, with its own query.
    rows = db.execute("select * from jwords where S_UNIT like ?", (unit + "%",))
    column = [d[0].lower() for d in rows.description].index("word")
    words = [trim(r[column]) for r in rows][:200]
    db.close()
    x = harness.XServer()
    service = None
    try:
        mark = first_start(program, x.display, os.path.join(work, "first"), tmp, words, unit, shots)
        print("first start passed", flush=True)

        package = make_newer_package(bin_dir, demo_data, key, work, unit, words[-1])
        service = harness.Service(os.path.join(bin_dir, "varnelo-service"), os.path.join(work, "service"),
                          ["dataversion.vrn = " + NEW_VERSION, "package = " + package])
        proc, trace, devtools = start(program, x.display, os.path.join(work, "first"), tmp, service.base)
        try:
            trace.wait_for("the content update", lambda e: e["ev"] == "message" and e["id"] == "4007")
            wait_main(trace)
            with open(os.path.join(tmp, "Varnelo", "vrndata.ver")) as f:
                expect_equal("content version", f.readline().strip(), NEW_VERSION)
            open_exercise4(x.display, trace, devtools)
            harness.wait_until("the mark after the update", lambda: unit_mark(devtools, unit) == mark)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait(10)
    finally:
        if service:
            service.stop()
        harness.clean_up([], x, work)
    print("practice end to end: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
