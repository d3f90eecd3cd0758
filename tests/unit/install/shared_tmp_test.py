#!/usr/bin/python3
"""The program below a TMP that every local user can write.

Two real accounts: the learner runs the program's TMP steps (work_folder_driver)
with TMP set to a sticky, world-writable folder, after another user has
planted entries there: a link to a file of the learner's, a folder of their
own (holding their own updater and a setup.txt that links to the learner's
file), a file of their own, or a FIFO, at every name the program uses below
TMP (its working folder, the data folder, and the names the updater folder,
downloads and run copies had before they moved into the working folder).
After every run the learner's files are byte for byte as they were, the
other user's program has not run, and everything the program wrote is in a
folder of the learner's that nobody else can enter. A TMP holding a comma, a
quote and blanks is used as it stands.

usage: shared_tmp_test.py --build <build folder>     (root only; exit 77 otherwise)
"""
import argparse
import http.server
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import threading
import time

failures = []


def check(condition, what, detail=""):
    print(("ok   " if condition else "FAIL ") + what + ("" if condition or not detail else "\n     " + detail))
    if not condition:
        failures.append(what)


class Users:
    def __init__(self):
        tag = "%d" % os.getpid()
        self.names = ["vrnl" + tag, "vrno" + tag]
        for name in self.names:
            subprocess.run(["useradd", "-M", "-s", "/usr/sbin/nologin", name], check=True)
        self.learner, self.other = (int(subprocess.check_output(["id", "-u", n])) for n in self.names)

    def remove(self):
        for name in self.names:
            subprocess.run(["userdel", name], stderr=subprocess.DEVNULL)


def serve(folder):
    """The package and its signature below vrn_download/ on a loopback port."""
    class Handler(http.server.SimpleHTTPRequestHandler):
        def translate_path(self, path):
            return os.path.join(folder, os.path.basename(path.split("?")[0]))

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def plant(path, kind, other, learners_file, marker):
    """Puts an entry of the other user's at path."""
    if kind == "link":
        os.symlink(learners_file, path)
    elif kind == "folder":
        os.mkdir(path, 0o755)
        updater = os.path.join(path, "updater")
        with open(updater, "w") as f:
            f.write("#!/bin/sh\necho planted >> %s\n" % marker)
        os.chmod(updater, 0o755)
        os.lchown(updater, other, other)
        os.symlink(learners_file, os.path.join(path, "setup.txt"))
        os.lchown(os.path.join(path, "setup.txt"), other, other)
    elif kind == "file":
        with open(path, "w") as f:
            f.write("planted\n")
        os.chmod(path, 0o666)
    elif kind == "fifo":
        os.mkfifo(path, 0o666)
    os.lchown(path, other, other)


def snapshot(folder):
    result = {}
    for base, dirs, files in os.walk(folder):
        for name in files:
            p = os.path.join(base, name)
            with open(p, "rb") as f:
                result[p] = f.read()
    return result


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    a = ap.parse_args()
    if os.geteuid() != 0:
        print("skipped: making the second user needs root")
        return 77
    build = os.path.abspath(a.build)
    driver = os.path.join(build, "tests", "work_folder_driver")
    packages = os.path.join(build, "bin", "giz")
    users = Users()
    root = tempfile.mkdtemp(prefix="shared-tmp-")
    os.chmod(root, 0o755)
    server = serve(packages)
    try:
        run(users, root, driver, packages, server.server_address[1])
    finally:
        server.shutdown()
        shutil.rmtree(root, ignore_errors=True)
        users.remove()
    if failures:
        print("%d failed" % len(failures))
        return 1
    return 0


def run(users, root, driver, packages, port):
    learner, other = users.learner, users.other
    # The learner's own files: a home with notes, and the program's folder with
    # the learner's updater, which reports that it ran.
    home = os.path.join(root, "home")
    os.mkdir(home, 0o700)
    docs = os.path.join(home, "docs")
    os.mkdir(docs, 0o700)
    notes = os.path.join(docs, "notes.txt")
    with open(notes, "wb") as f:
        f.write(b"the learner's own notes\n")
    sound = os.path.join(docs, "word.xp3")
    with open(sound, "wb") as f:
        f.write(bytes(range(256)) * 20)
    for p in (home, docs, notes, sound):
        os.chown(p, learner, learner)
    marker = os.path.join(root, "ran.txt")
    open(marker, "w").close()
    os.chmod(marker, 0o666)
    app = os.path.join(root, "app")
    os.mkdir(app, 0o755)
    with open(os.path.join(app, "varnelo-updater"), "w") as f:
        f.write("#!/bin/sh\necho learner >> %s\n" % marker)
    os.chmod(os.path.join(app, "varnelo-updater"), 0o755)
    learners_before = snapshot(docs)

    work_name = "varnelo-%d" % learner
    legacy = ["Quendry", "vrndata.giz", "vrndata.giz.sig", "vrndata.exe"]
    cases = [(kind, [work_name] + legacy) for kind in ("link", "folder", "file", "fifo")]
    cases += [(kind, ["Varnelo"]) for kind in ("link", "folder", "file", "fifo")]
    cases.append((None, []))
    # A TMP every user may write, without the sticky bit: the other user
    # could rename the learner's folder away, so it is not used at all.
    cases.append(("no sticky bit", []))
    for n, (kind, names) in enumerate(cases):
        tmp_parent = os.path.join(root, "case%d" % n)
        os.mkdir(tmp_parent, 0o755)
        # A TMP with a comma, quotes and blanks in its name.
        tmp = os.path.join(tmp_parent, "my,tmp 'q\" x" if kind is None else "tmp")
        os.mkdir(tmp)
        unsafe_tmp = kind == "no sticky bit"
        os.chmod(tmp, 0o777 if unsafe_tmp else 0o1777)
        for name in names:
            plant(os.path.join(tmp, name), kind, other, notes, marker)
        planted = {name: os.lstat(os.path.join(tmp, name)) for name in names}
        what = ("%s at %s" % (kind, ", ".join(names)) if names else "TMP without the sticky bit") if kind \
            else "TMP with a comma, quotes and blanks"
        with open(marker, "w"):
            pass

        env = {"PATH": "/usr/bin:/bin", "HOME": home, "TMP": tmp, "QT_QPA_PLATFORM": "offscreen",
               "VARNELO_AUTO_ANSWER": "OK", "VARNELO_SERVICE_SITE_URL": "http://127.0.0.1:%d/" % port}
        proc = subprocess.run(["setpriv", "--reuid=%d" % learner, "--regid=%d" % learner, "--clear-groups", "--",
                               driver, app, packages, sound], env=env, capture_output=True, text=True, timeout=120)
        out = proc.stdout
        places = [line.split(" ", 2)[1:] for line in out.splitlines() if line.startswith("place ")]

        check(snapshot(docs) == learners_before, what + ": the learner's files are byte for byte as they were")
        for name, st in planted.items():
            now = os.lstat(os.path.join(tmp, name))
            check((now.st_ino, now.st_uid, now.st_mode) == (st.st_ino, st.st_uid, st.st_mode),
                  "%s: %s is the other user's entry, untouched" % (what, name))
        deadline = time.monotonic() + 5
        while "Varnelo" not in names and time.monotonic() < deadline and "learner" not in open(marker).read():
            time.sleep(0.1)
        ran = open(marker).read().split()
        check("planted" not in ran, what + ": the other user's updater never ran", str(ran))
        if "Varnelo" in names:
            # The data folder is someone else's: the program ends before writing anything.
            check(proc.returncode == 3 and not places, what + ": the program stops at the data folder",
                  out + proc.stderr)
            continue
        check(proc.returncode == 0 and out.rstrip().endswith("ok") and "failed" not in out
              and "installed" not in out and "not started" not in out,
              what + ": every step ran", out + proc.stderr)
        check(ran == ["learner"], what + ": the learner's own updater ran, once", str(ran))
        work = dict(places).get("work", "")
        st = os.lstat(work) if work else None
        check(st is not None and stat.S_ISDIR(st.st_mode) and st.st_uid == learner and stat.S_IMODE(st.st_mode) == 0o700,
              what + ": the working folder is the learner's, 0700", work)
        if unsafe_tmp:
            # The data folder keeps its place in TMP; nothing else goes there.
            check(os.path.dirname(work) == os.path.join(home, ".cache") and os.listdir(tmp) == ["Varnelo"],
                  what + ": the working folder is in the learner's cache folder, only the data folder in TMP",
                  "%s %s" % (work, os.listdir(tmp)))
        else:
            check(os.path.dirname(work) == tmp, what + ": the working folder is directly in TMP", work)
        for kind_of_place, path in places:
            if kind_of_place in ("work", "data"):
                continue
            check(path.startswith(work + "/"), "%s: the %s is inside the working folder" % (what, kind_of_place), path)
        left = sorted(os.listdir(work))
        check(left == ["Quendry"], what + ": run copies, downloads and the sound copy are gone", str(left))
        with open(os.path.join(work, "Quendry", "setup.txt"), "rb") as f:
            check(f.read() == app.encode() + b"\r\n", what + ": setup.txt names the application folder")
        check(sorted(os.listdir(tmp_parent)) == [os.path.basename(tmp)], what + ": nothing was written beside TMP",
              str(os.listdir(tmp_parent)))


if __name__ == "__main__":
    sys.exit(main())
