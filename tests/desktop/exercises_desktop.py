#!/usr/bin/python3
"""The exercise windows on a desktop with a window manager and a compositor,
driven with the keyboard and the window manager's close.

Message 1 at start is answered with Enter. Exercises 1 to 3 are closed with
Alt+F4, a panel's close and Esc: each time the main window comes back and no
exercise window stays. In exercise 4 the replay key plays the word again, a
wrong answer brings the system box, which Enter closes, and the answer stays
in the field, where Ctrl+A selects it for retyping; the page text stays as
written. Alt+F4 on the main window ends the program.

usage: exercises_desktop.py <build/bin folder> [screenshot folder]
"""
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_harness as dh  # noqa: E402
from desktop_harness import fail, wait_until  # noqa: E402

MENU = {n: (left + 24, 104 + 24) for n, left in {1: 636, 2: 692, 3: 746, 4: 798}.items()}
REPLAY_KEY = "F5"


def sound_plays(run, name, since):
    return [e for e in run.trace.events()[since:] if e["ev"] == "sound" and e.get("name") == name
            and e.get("state") == "play"]


def open_exercise(desk, run, main_at, n):
    mark = run.mark()
    desk.click(main_at[0] + MENU[n][0], main_at[1] + MENU[n][1])
    run.wait_window("frmExam%d" % n, "shown", mark)
    run.wait_window("frmMain", "hidden", mark)
    return desk.window("frmExam%d" % n)


def expect_back_to_main(desk, run, n, how, mark):
    run.wait_window("frmExam%d" % n, "unloaded", mark)
    run.wait_window("frmMain", "shown", mark)
    desk.window("frmMain", timeout=10)
    desk.wait_unmapped("frmExam%d" % n, timeout=10)
    if run.proc.poll() is not None:
        fail("the program ended after %s on exercise %d" % (how, n))


def field_value(run):
    return run.devtools.evaluate("frmexam4/webMain", "document.getElementById('inputword').value")


def unit_list(desk, run, window):
    """Exercise 2's long unit list: a choice far down keeps the list where
    it was scrolled, and the arrow keys move the choice."""
    view = "frmexam2/webSelect"
    wait_until("the unit list", lambda: run.devtools.evaluate(view, "document.readyState") == "complete")
    wait_until("the list scrolled", lambda: abs(run.devtools.evaluate(
        view, "window.scrollTo(0, 600), window.scrollY") - 600) < 2, 20)
    mark = run.mark()
    # A real click, so the list also takes the keyboard. On a loaded machine
    # a click right after the scroll was now and then not taken (the engine
    # still settling the scroll): it gets a moment, and a second click.
    left, top = desk.geometry(window)[:2]
    time.sleep(0.5)
    for attempt in (1, 2):
        desk.click(left + 52 + 100, top + 140 + 100)
        try:
            run.trace.wait_for("the rebuilt unit list", lambda e: e["ev"] == "page" and e["view"] == "webSelect",
                               mark, timeout=15 if attempt == 1 else 60)
            break
        except AssertionError:
            if attempt == 2:
                raise
            print("the click on the unit list was not taken; clicking again")
    wait_until("the rebuilt list shown", lambda: run.devtools.evaluate(view, "document.readyState") == "complete"
               and abs(run.devtools.evaluate(view, "window.scrollY") - 600) < 2, 10)

    def chosen():
        return run.devtools.evaluate(view, "(() => { const c = [...document.querySelectorAll('td')].find("
                                           "t => t.getAttribute('style') && t.getAttribute('style').includes('#FFCA95'));"
                                           " return c ? c.innerText : null; })()")
    first = wait_until("the chosen unit marked", chosen, 10)
    mark = run.mark()
    desk.key("Down")
    run.trace.wait_for("the next unit's list", lambda e: e["ev"] == "page" and e["view"] == "webSelect", mark)
    second = wait_until("the next unit marked", lambda: (lambda c: c if c and c != first else None)(chosen()), 10)
    wait_until("the list kept where it was after the arrow key (%s, then %s)" % (first, second),
               lambda: run.devtools.evaluate(view, "window.scrollY") >= 598, 10)


def spelling(desk, run, shots):
    window = open_exercise(desk, run, desk.geometry(desk.window("frmMain")), 4)
    mark = run.mark()
    run.devtools.click("frmexam4/webSelect", "tr td")
    page = run.trace.wait_for("the word's page", lambda e: e["ev"] == "page" and e["window"] == "frmExam4"
                              and e["view"] == "webMain" and "tmpWord" in e["html"], mark)["html"]
    word = page.split("var tmpWord = '", 1)[1].split("'", 1)[0]
    run.trace.wait_for("the word played", lambda e: e["ev"] == "sound" and e.get("name") == word
                       and e.get("state") == "stopped", mark)

    # The replay key, with the answer field focused.
    mark = run.mark()
    desk.key(REPLAY_KEY, window=window)
    wait_until("the word played again", lambda: sound_plays(run, word, mark), 15)
    run.trace.wait_for("the replay's end", lambda e: e["ev"] == "sound" and e.get("name") == word
                       and e.get("state") == "stopped", mark)

    # A wrong answer: the system box, closed with Enter.
    mark = run.mark()
    run.devtools.click("frmexam4/webMain", "#inputword")
    desk.xdotool("type", "--delay", 60, "zq")
    desk.key("Return")
    run.trace.wait_for("the try-again box", lambda e: e["ev"] == "sysbox", mark)
    if shots:
        desk.screenshot(os.path.join(shots, "exercise4-try-again-box.png"))
    desk.key("Return")
    wait_until("the box closed and the answer kept", lambda: field_value(run) == "zq", 15)
    # Ctrl+A selects the wrong answer, so typing replaces it.
    run.devtools.click("frmexam4/webMain", "#inputword")
    desk.key("ctrl+a")
    desk.xdotool("type", "--delay", 60, "k")
    wait_until("the answer replaced", lambda: field_value(run) == "k", 10)
    html = run.devtools.evaluate("frmexam4/webMain", "document.documentElement.outerHTML")
    if "stopImmediatePropagation" in html:
        fail("the program's own script shows in the page: %s" % json.dumps(html[:300]))

    mark = run.mark()
    desk.key("Escape", window=window)
    expect_back_to_main(desk, run, 4, "Esc", mark)


def body(bin_dir, shots):
    with dh.Desktop(keep_name="exercises") as desk:
        run = desk.start(bin_dir)
        run.wait_message("1")
        mark = run.mark()
        desk.key("Return", window=desk.window("frmMessage"))
        run.wait_window("frmMessage", "unloaded", mark)
        dh.e2e.expect_equal("answer of Enter on message 1", run.answers(mark), ["OK"])
        run.wait_window("frmMain", "shown", mark)
        run.wait_window("frmSplash", "unloaded", mark)
        main = desk.window("frmMain")
        main_at = desk.geometry(main)

        closes = {1: ("Alt+F4", desk.alt_f4), 2: ("a panel's close", desk.panel_close),
                  3: ("Esc", lambda w: desk.key("Escape", window=w))}
        for n, (how, close) in closes.items():
            window = open_exercise(desk, run, main_at, n)
            if n == 2:
                unit_list(desk, run, window)
            mark = run.mark()
            close(window)
            expect_back_to_main(desk, run, n, how, mark)

        spelling(desk, run, shots)

        # Tab shows where the keyboard is.
        desk.activate(desk.window("frmMain"))
        desk.key("Tab", "Tab")
        if shots:
            desk.screenshot(os.path.join(shots, "main-after-tab.png"))

        mark = run.mark()
        desk.alt_f4(desk.window("frmMain"))
        run.trace.wait_for("the exit procedure", lambda e: e["ev"] == "exit", mark)
        dh.e2e.expect_equal("exit code", run.wait_exit(), 0)


if __name__ == "__main__":
    dh.main(body)
