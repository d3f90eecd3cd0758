#!/usr/bin/python3
"""The message window on a desktop, with and without a compositor.

Message 1 (no network at start) must fade in to 240 by itself, with no mouse
move to wake the program, and Alt+F4 on it must answer OK and let the start
go on; its fade-out must reach the X server step by step, not as one write.
Message 40 (the exit entry of the main window's menu) closed from a panel
answers CANCEL: the main window is usable again. Alt+F4 on the main window
then ends the program. Messages 40061 and 4007 of a content update at start
(no content installed, a local service offering some), closed with
Alt+F4 and a panel's close, answer OK, their only button, and the start goes
on to the main window with the content installed.

usage: messages_desktop.py <build/bin folder> [screenshot folder] <package signing key>
"""
import os
import shutil
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_harness as dh  # noqa: E402
from desktop_harness import fail, wait_until  # noqa: E402

EXIT_ENTRY = (906 + 24, 104 + 24)   # the main window's menu, exit entry (window pixels)
FADE_OUT = list(range(220, 0, -20))  # 240 down by 20; 0 unloads instead of being set
NEW_VERSION = "1.0.1"
PLEASE_WAIT = ("3001", "3007")      # boxes without buttons, unloaded by their callers


def check_steps(what, changes, wanted):
    """Each fade step reached the display by itself: the changes arrived at
    many server times, spread over the fade, not in one write. (A value is
    read back when the watcher gets to it, so on a loaded machine an early
    step may read back as a later one: the times tell, not the values.)"""
    values = [v for _, v in changes]
    missing = [v for v in wanted if v not in values]
    times = sorted({t for t, _ in changes})
    if len(times) < len(wanted) // 2 or times[-1] - times[0] < 5 * (len(wanted) - 1):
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


def content_update_at_start(bin_dir, key, shots):
    """Messages 40061 (no content version installed) and 4007 (the content
    updated) at start-up, closed with Alt+F4 and a panel's close: OK is
    their only button, so each answers OK and the start goes on through the
    download to the main window."""
    with dh.Desktop(keep_name="messages-update") as desk:
        package = os.path.join(desk.work, "package", "vrndata.giz")
        dh.e2e.make_content_package(bin_dir, dh.demo_data_folder(bin_dir), key, NEW_VERSION, package)
        service = dh.e2e.Service(os.path.join(bin_dir, "varnelo-service"), os.path.join(desk.work, "service"),
                                 ["dataversion.vrn = " + NEW_VERSION, "package = " + package])
        try:
            # The program without its content package beside it: the data
            # folder stays empty, and the content check asks for a download.
            app = os.path.join(desk.work, "app")
            os.makedirs(app)
            shutil.copy(os.path.join(bin_dir, "varnelo"), app)
            tmp = os.path.join(desk.work, "tmp")
            os.makedirs(tmp)
            run = desk.start(app, env=dh.e2e.service_env(service.base, "127.0.0.1:1"), tmp=tmp)
            closes = {"40061": ("Alt+F4", desk.alt_f4), "4007": ("a panel's close", desk.panel_close)}
            answered, handled = {}, 0
            while not run.trace.has(lambda e: dh.e2e.is_window(e, "frmMain", "shown")):
                if run.proc.poll() is not None:
                    fail("the program ended during the start")
                events = run.trace.events()
                messages = [(i, e["id"]) for i, e in enumerate(events) if e["ev"] == "message"]
                if len(messages) == handled:
                    time.sleep(0.1)
                    continue
                at, message_id = messages[handled]
                handled += 1
                if message_id in PLEASE_WAIT:
                    continue  # its caller unloads it
                window = desk.window("frmMessage")
                wait_until("message %s at opacity 240" % message_id, lambda: desk.opacity(window) == 240, 10)
                how, close = closes.get(message_id, ("a panel's close", desk.panel_close))
                close(window)
                run.wait_window("frmMessage", "unloaded", at)
                answered[message_id] = run.answers(at)[:1]
            for message_id, (how, _) in closes.items():
                dh.e2e.expect_equal("answer of %s on message %s" % (how, message_id), answered.get(message_id), ["OK"])
            with open(os.path.join(tmp, "Varnelo", "vrndata.ver")) as f:
                dh.e2e.expect_equal("installed content version", f.readline().strip(), NEW_VERSION)
        finally:
            service.stop()


def body(bin_dir, shots):
    for compositor in (True, False):
        run_on(bin_dir, shots, compositor)
    content_update_at_start(bin_dir, KEY, shots)


if __name__ == "__main__":
    KEY = sys.argv.pop()  # the build's package signing key
    dh.main(body)
