#!/usr/bin/env python3
"""The updater end to end: program packages built from stand-in install trees,
served by the real varnelo-service on loopback, installed by the real updater
into a temporary installation.

    updater_e2e.py --build BUILD --source SOURCE [--kill-runs N]

Checks a verified update, tampered packages, a first start that fails, the
reinstall hand-over, a read-only installation, and N runs killed (SIGKILL) at
random points, after each of which the installation must be the old or the new
one, whole, and working.
"""
import argparse
import hashlib
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tarfile
import tempfile
import threading
import http.server
import time

OLD, NEW, BROKEN = "2.0.0.0", "2.1.0.0", "2.2.0.0"


class Env:
    def __init__(self, build, source):
        self.build = build
        self.bin = os.path.join(build, "bin")
        self.key = os.path.join(source, "content", "keys", "demo-secret.key")
        self.work = tempfile.mkdtemp(prefix="updater-e2e-")
        # Other users (the read-only case) must reach the updater and the service's files.
        os.chmod(self.work, 0o755)
        self.access_key = read_cache_value(build, "VARNELO_SERVICE_ACCESS_KEY")
        self.service = None

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def fake(self, name):
        return os.path.join(self.build, "tests", "fake_program_" + name)

    def close(self):
        self.stop_service()
        if os.environ.get("VARNELO_KEEP_E2E") is None:
            shutil.rmtree(self.work, ignore_errors=True)

    def stop_service(self):
        if self.service:
            self.service.terminate()
            try:
                self.service.wait(10)
            except subprocess.TimeoutExpired:
                # A stop that comes before the service's serving loop has begun is lost.
                self.service.kill()
                self.service.wait(10)
            self.service = None

    def serve(self, package, version):
        """(Re)starts the service with one program package; returns host:port."""
        self.stop_service()
        conf = self.path("service.conf")
        with open(conf, "w") as f:
            f.write("access_key = %s\nversion.vrn = %s\nversion.vrnbig = 0\n" % (self.access_key, version))
            f.write("program_version = %s\nprogram_package = %s\n" % (version, package))
        self.service = subprocess.Popen([os.path.join(self.bin, "varnelo-service"), "--config", conf, "--port", "0"],
                                        stdout=subprocess.PIPE, text=True)
        line = self.service.stdout.readline()
        m = re.search(r"listening on http://127\.0\.0\.1:(\d+)/", line)
        if not m:
            raise RuntimeError("service did not start: " + line)
        # Keep reading its request log so a full pipe never stalls it.
        out = self.service.stdout
        import threading
        threading.Thread(target=lambda: [None for _ in out], daemon=True).start()
        return "127.0.0.1:" + m.group(1)


def read_cache_value(build, name):
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    raise RuntimeError(name + " not in CMakeCache.txt")


def endless_host():
    """An update host that offers 2.1.0 and then sends a package that never ends.
    Returns (host:port, a function giving the bytes sent so far)."""
    sent = [0]

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def do_POST(self):
            self.rfile.read(int(self.headers.get("Content-Length", "0")))
            body = b"OK_2.1.0"
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            self.send_response(200)
            self.end_headers()
            block = b"\0" * 65536
            try:
                while sent[0] < 1 << 33:
                    self.wfile.write(block)
                    sent[0] += len(block)
            except OSError:
                pass

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return "127.0.0.1:%d" % server.server_address[1], lambda: sent[0], server


def make_bomb_tree(env, zeros):
    """A tree that is nearly all zeros: its package expands far beyond any real one."""
    tree = env.path("tree-bomb")
    shutil.rmtree(tree, ignore_errors=True)
    os.makedirs(os.path.join(tree, "bin"))
    shutil.copy(env.fake("v2"), os.path.join(tree, "bin", "varnelo"))
    with open(os.path.join(tree, "bin", "zeros.bin"), "wb") as f:
        f.truncate(zeros)
    return tree


def make_tree(env, name, fake, extra_bytes=0):
    """A stand-in install tree: the fake program as bin/varnelo, the real updater, some data."""
    tree = env.path("tree-" + name)
    shutil.rmtree(tree, ignore_errors=True)
    os.makedirs(os.path.join(tree, "bin"))
    os.makedirs(os.path.join(tree, "share", "varnelo", "giz"))
    shutil.copy(env.fake(fake), os.path.join(tree, "bin", "varnelo"))
    shutil.copy(os.path.join(env.bin, "varnelo-updater"), os.path.join(tree, "bin", "varnelo-updater"))
    with open(os.path.join(tree, "share", "varnelo", "release.txt"), "w") as f:
        f.write("release %s\n" % name)
    with open(os.path.join(tree, "share", "varnelo", "giz", "data.bin"), "wb") as f:
        f.write(random.Random(name).randbytes(200000 + extra_bytes))
    return tree


def make_package(env, tree, name):
    out = env.path(name + ".tgz")
    subprocess.run([os.path.join(env.bin, "varnelo-content"), "program-package", tree, out, "--key", env.key],
                   check=True, stdout=subprocess.DEVNULL)
    return out


def install(package, root, keep_leftovers=False):
    for leftover in (root,) if keep_leftovers else (root, root + ".update-new", root + ".update-old"):
        shutil.rmtree(leftover, ignore_errors=True)
    os.makedirs(root)
    with tarfile.open(package) as t:
        t.extractall(root)


def snapshot(root):
    """Every file and folder below root with its content hash and mode."""
    result = {}
    for folder, dirs, files in os.walk(root):
        for d in dirs:
            result[os.path.relpath(os.path.join(folder, d), root) + "/"] = "dir"
        for name in files:
            p = os.path.join(folder, name)
            with open(p, "rb") as f:
                result[os.path.relpath(p, root)] = (hashlib.sha256(f.read()).hexdigest(), os.stat(p).st_mode & 0o777)
    return result


class Updater:
    """A working copy of the updater with its setup.txt, as the program leaves it."""

    def __init__(self, env, name, app_folder):
        self.folder = env.path("U-" + name)
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)
        shutil.copy(os.path.join(env.bin, "varnelo-updater"), os.path.join(self.folder, "updater"))
        with open(os.path.join(self.folder, "setup.txt"), "wb") as f:
            f.write(app_folder.encode() + b"\r\n")
        self.report = os.path.join(self.folder, "started.txt")

    def env(self, extra=None):
        e = dict(os.environ, QT_QPA_PLATFORM="offscreen", VARNELO_AUTO_ANSWER="OK", VARNELO_NO_BROWSER="1",
                 VARNELO_FAKE_REPORT=self.report, VARNELO_UPDATER_FIRST_START_MS="3000",
                 HOME=self.folder, TMPDIR=self.folder, XDG_RUNTIME_DIR=self.folder)
        e.pop("VARNELO_TRACE", None)
        e.update(extra or {})
        return e

    def start(self, mode, host, prefix=(), extra=None):
        return subprocess.Popen(list(prefix) + [os.path.join(self.folder, "updater"), mode, host], env=self.env(extra),
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def run(self, mode, host, prefix=(), extra=None):
        p = self.start(mode, host, prefix, extra)
        _, err = p.communicate(timeout=120)
        return p.returncode, err.decode(errors="replace")

    def log(self):
        try:
            with open(os.path.join(self.folder, "updater.log"), encoding="utf-8") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def started(self):
        try:
            with open(self.report) as f:
                return f.read().split()
        except FileNotFoundError:
            return []


failures = []


def check(condition, what, detail=""):
    if condition:
        print("ok   " + what)
    else:
        print("FAIL " + what + (("\n     " + detail.replace("\n", "\n     ")) if detail else ""))
        failures.append(what)


def works(root, version):
    """The installed program starts and is the given version."""
    report = root + ".report"
    if os.path.exists(report):
        os.remove(report)
    rc = subprocess.run([os.path.join(root, "bin", "varnelo")], env=dict(os.environ, VARNELO_FAKE_REPORT=report)).returncode
    with open(report) as f:
        return rc == 0 and f.read().split() == [version]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--kill-runs", type=int, default=20)
    ap.add_argument("--seed", type=int, default=None)
    a = ap.parse_args()
    env = Env(os.path.abspath(a.build), os.path.abspath(a.source))
    try:
        run(env, a)
    finally:
        env.close()
    if failures:
        print("%d failed" % len(failures))
        return 1
    return 0


def run(env, a):
    old_pkg = make_package(env, make_tree(env, "old", "v1"), "old")
    new_pkg = make_package(env, make_tree(env, "new", "v2", 1000), "new")
    broken_pkg = make_package(env, make_tree(env, "broken", "v3"), "broken")
    new_root = env.path("expected-new")
    install(new_pkg, new_root)
    new_state = snapshot(new_root)

    root = env.path("inst", "varnelo")
    install(old_pkg, root)
    old_state = snapshot(root)
    check(works(root, OLD), "the old installation works")

    # A verified update.
    host = env.serve(new_pkg, "2.1.0")
    u = Updater(env, "update", os.path.join(root, "bin"))
    began = time.monotonic()
    rc, err = u.run("vrn_updater", host)
    full_run = time.monotonic() - began
    check(rc == 0, "update: exit code 0", err + u.log())
    check(snapshot(root) == new_state, "update: the installation is the new package, file for file")
    check(u.started() == [NEW], "update: the new program was started once", str(u.started()))
    check(works(root, NEW), "update: the new program reports " + NEW)
    check(not os.path.exists(root + ".update-old") and not os.path.exists(root + ".update-new"),
          "update: nothing left beside the installation")
    check("signature verified" in u.log() and "updated to 2.1.0" in u.log(), "update: one log line per step", u.log())

    # An installation from a package made before the manifest carries only
    # the plain list of its files: it is still the program's alone and is
    # replaced whole.
    install(old_pkg, root)
    os.remove(os.path.join(root, "share", "varnelo", "vrnprog.manifest"))
    listed = os.path.join(root, "share", "varnelo", "program-files.txt")
    with open(listed) as f:
        lines = [line for line in f if line.strip() != "share/varnelo/vrnprog.manifest"]
    with open(listed, "w") as f:
        f.writelines(lines)
    u = Updater(env, "listed", os.path.join(root, "bin"))
    rc, err = u.run("vrn_updater", host)
    check(rc == 0 and snapshot(root) == new_state, "installation with the plain list only: updated, file for file",
          "rc=%s\n%s%s" % (rc, err, u.log()))

    # Tampered package or signature: nothing changes.
    for what in ("package", "signature"):
        install(old_pkg, root)
        bad = env.path("bad.tgz")
        shutil.copy(new_pkg, bad)
        shutil.copy(new_pkg + ".sig", bad + ".sig")
        target = bad if what == "package" else bad + ".sig"
        with open(target, "r+b") as f:
            f.seek(os.path.getsize(target) // 2)
            byte = f.read(1)
            f.seek(-1, os.SEEK_CUR)
            f.write(bytes([byte[0] ^ 0x01]))
        host = env.serve(bad, "2.1.0")
        u = Updater(env, "tampered-" + what, os.path.join(root, "bin"))
        rc, err = u.run("vrn_updater", host)
        check(rc == 3, "tampered %s: refused with exit code 3" % what, "rc=%s\n%s%s" % (rc, err, u.log()))
        check(snapshot(root) == old_state, "tampered %s: the installation is byte for byte unchanged" % what)
        check(not os.path.exists(root + ".update-new"), "tampered %s: nothing unpacked" % what)
        check(u.started() == [], "tampered %s: nothing started" % what)

    # The new program fails its first start: the old one comes back and runs.
    install(old_pkg, root)
    host = env.serve(broken_pkg, "2.2.0")
    u = Updater(env, "first-start", os.path.join(root, "bin"))
    rc, err = u.run("vrn_updater", host)
    check(rc == 4, "failed first start: exit code 4", "rc=%s\n%s%s" % (rc, err, u.log()))
    check(snapshot(root) == old_state, "failed first start: the old installation is back, unchanged")
    check(u.started() == [BROKEN, OLD], "failed first start: the new program tried, then the old one started",
          str(u.started()))

    # Hostile packages and hosts: refused early, nothing left behind.
    install(old_pkg, root)
    bomb_pkg = make_package(env, make_bomb_tree(env, 400 << 20), "bomb")
    host = env.serve(bomb_pkg, "2.1.0")
    u = Updater(env, "bomb", os.path.join(root, "bin"))
    rc, err = u.run("vrn_updater", host)
    check(rc == 3 and "expands more than" in u.log(), "bomb: refused by its expansion", "rc=%s\n%s%s" % (rc, err, u.log()))
    check(snapshot(root) == old_state and not os.path.exists(root + ".update-new"),
          "bomb: nothing unpacked, the installation unchanged")
    host = env.serve(new_pkg, "2.1.0")
    u = Updater(env, "oversize", os.path.join(root, "bin"))
    rc, err = u.run("vrn_updater", host, extra={"VARNELO_DOWNLOAD_MAX_BYTES": str(os.path.getsize(new_pkg) // 2)})
    check(rc == 2 and snapshot(root) == old_state, "oversize package: stopped, the installation unchanged",
          "rc=%s\n%s%s" % (rc, err, u.log()))
    check(not [n for n in os.listdir(u.folder) if n.startswith("vrnprog")],
          "oversize package: nothing of it left", str(os.listdir(u.folder)))
    endless, sent, server = endless_host()
    u = Updater(env, "endless", os.path.join(root, "bin"))
    cap = 4 << 20
    rc, err = u.run("vrn_updater", endless, extra={"VARNELO_DOWNLOAD_MAX_BYTES": str(cap)})
    server.shutdown()
    check(rc == 2 and sent() < 16 * cap, "endless download: stopped near the cap (%d bytes sent)" % sent(),
          "rc=%s\n%s%s" % (rc, err, u.log()))
    check(not [n for n in os.listdir(u.folder) if n.startswith("vrnprog")],
          "endless download: nothing of it left", str(os.listdir(u.folder)))

    # Links planted beside an installation in a folder everybody may write
    # (sticky, like /tmp) by another user: never followed, never emptied.
    victims = {}
    for name in ("update-new", "update-old"):
        victim = env.path("victim-" + name)
        os.makedirs(victim, exist_ok=True)
        with open(os.path.join(victim, "precious.txt"), "w") as f:
            f.write("keep " + name)
        victims[name] = victim
    parent = os.path.dirname(root)
    os.chmod(parent, 0o1777)
    for name, victim in victims.items():
        link = root + "." + name
        os.symlink(victim, link)
        if os.geteuid() == 0:
            os.lchown(link, 65534, 65534)
    host = env.serve(new_pkg, "2.1.0")
    u = Updater(env, "planted", os.path.join(root, "bin"))
    rc, err = u.run("vrn_updater", host)
    os.chmod(parent, 0o755)
    for name, victim in victims.items():
        check(os.listdir(victim) == ["precious.txt"] and open(os.path.join(victim, "precious.txt")).read() == "keep " + name,
              "planted link at .%s: the folder it points to is untouched" % name)
        if os.path.islink(root + "." + name):
            os.remove(root + "." + name)
    if os.geteuid() == 0:
        check(rc == 0 and snapshot(root) == new_state, "planted links: the update still went through",
              "rc=%s\n%s%s" % (rc, err, u.log()))
    install(old_pkg, root)

    # Reinstall: the learner is sent to the web site; nothing is downloaded.
    u = Updater(env, "reinstall", os.path.join(root, "bin"))
    rc, err = u.run("vrn_reinstaller", host)
    check(rc == 0 and "web site" in u.log(), "reinstall: the web site is opened", err + u.log())
    check(snapshot(root) == old_state, "reinstall: the installation is unchanged")

    # A read-only installation (a system-wide one): told, nothing written.
    host = env.serve(new_pkg, "2.1.0")
    u = Updater(env, "read-only", os.path.join(root, "bin"))
    prefix = ()
    if os.geteuid() == 0:
        # root may write anywhere: run as nobody, who owns only the updater folder.
        for folder, dirs, files in os.walk(u.folder):
            for n in dirs + files:
                os.chown(os.path.join(folder, n), 65534, 65534)
        os.chown(u.folder, 65534, 65534)
        prefix = ("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups")
        os.chmod(os.path.dirname(root), 0o755)
    else:
        os.chmod(os.path.dirname(root), 0o555)
        os.chmod(root, 0o555)
    rc, err = u.run("vrn_updater", host, prefix)
    if os.geteuid() != 0:
        os.chmod(root, 0o755)
        os.chmod(os.path.dirname(root), 0o755)
    check(rc == 5, "read-only: exit code 5", "rc=%s\n%s%s" % (rc, err, u.log()))
    check("not replaceable" in u.log() and "web site" in u.log(), "read-only: the learner is told and sent to the web site",
          u.log())
    check(snapshot(root) == old_state and not os.path.exists(root + ".update-new"),
          "read-only: nothing written")

    # Killed at random points: always a whole, working installation.
    rnd = random.Random(a.seed)
    host = env.serve(new_pkg, "2.1.0")
    for i in range(a.kill_runs):
        install(old_pkg, root)
        u = Updater(env, "kill", os.path.join(root, "bin"))
        p = u.start("vrn_updater", host)
        # Past the whole run's length too, so some runs finish and leave the new one.
        delay = rnd.uniform(0, 1.3 * full_run)
        time.sleep(delay)
        p.send_signal(signal.SIGKILL)
        p.wait(30)
        state = snapshot(root)
        which = "old" if state == old_state else "new" if state == new_state else "MIXED"
        version = OLD if which == "old" else NEW
        check(which != "MIXED" and works(root, version),
              "kill run %d at %.2fs: the %s installation, working" % (i + 1, delay, which),
              "\n".join(sorted(str(item) for item in set(state.items()) ^ set(old_state.items())))[:2000]
              + "\n" + u.log())
    # A run after a kill clears what the kill left and completes.
    if snapshot(root) != old_state:
        install(old_pkg, root, keep_leftovers=True)
    u = Updater(env, "after-kill", os.path.join(root, "bin"))
    rc, err = u.run("vrn_updater", host)
    check(rc == 0 and snapshot(root) == new_state and not os.path.exists(root + ".update-new")
          and not os.path.exists(root + ".update-old"), "a run after the kills completes cleanly", err + u.log())


if __name__ == "__main__":
    sys.exit(main())
