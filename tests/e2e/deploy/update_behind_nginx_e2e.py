#!/usr/bin/python3
"""A program update through the nginx front, end to end.

Publishes a signed program package (stand-in install trees, as the updater's
own end-to-end test makes them) in the folder nginx serves, starts two
service instances behind nginx announcing its version, and runs the real
updater against the proxy's address. The update must install the new
package, and the package and its signature must come from nginx's disk, not
from an instance.

usage: update_behind_nginx_e2e.py <build folder>
"""
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(HERE, "..", "updater"))
import updater_e2e as up  # noqa: E402


def main():
    build = os.path.abspath(sys.argv[1])
    if not shutil.which("nginx") and not os.path.exists("/usr/sbin/nginx"):
        print("nginx is not installed")
        return 77
    env = up.Env(build, ROOT)
    served = os.path.join(env.work, "served")
    try:
        old_pkg = up.make_package(env, up.make_tree(env, "old", "v1"), "old")
        new_pkg = up.make_package(env, up.make_tree(env, "new", "v2", 1000), "new")
        expected = env.path("expected-new")
        up.install(new_pkg, expected)
        root = env.path("inst", "varnelo")
        up.install(old_pkg, root)

        publish = env.path("publish")
        os.makedirs(publish)
        shutil.copy(new_pkg, os.path.join(publish, "vrnprog.tgz"))
        shutil.copy(new_pkg + ".sig", os.path.join(publish, "vrnprog.tgz.sig"))
        os.chmod(publish, 0o755)
        config = env.path("service.conf")
        with open(config, "w") as f:
            # The instances announce the package; nginx serves it (their logs show they never do).
            f.write("access_key = %s\nversion.vrn = 2.1.0\nversion.vrnbig = 0\nprogram_version = 2.1.0\n" % env.access_key)
            f.write("program_package = %s\n" % os.path.join(publish, "vrnprog.tgz"))
        out = subprocess.run([os.path.join(ROOT, "scripts", "serve-behind-nginx.sh"), "--detach", "--instances", "2",
                              "--config", config, "--publish", publish, "--work", served, build],
                             check=True, capture_output=True, text=True).stdout
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        proxy = values["NGINX_URL"]
        host = proxy[len("http://"):].rstrip("/")

        for name in ("vrnprog.tgz", "vrnprog.tgz.sig"):
            with urllib.request.urlopen(proxy + "vrn_download/" + name, timeout=20) as r:
                with open(os.path.join(publish, name), "rb") as f:
                    up.check(r.status == 200 and r.read() == f.read(), "%s comes whole through the proxy" % name)

        u = up.Updater(env, "through-nginx", os.path.join(root, "bin"))
        rc, err = u.run("vrn_updater", host)
        up.check(rc == 0, "update through the proxy: exit code 0", err + u.log())
        up.check(up.snapshot(root) == up.snapshot(expected), "update through the proxy: the new package, file for file")
        up.check(up.works(root, up.NEW), "update through the proxy: the new program reports " + up.NEW)

        with open(os.path.join(served, "access.log")) as f:
            log = f.read()
        for name in ("vrnprog.tgz", "vrnprog.tgz.sig"):
            up.check('GET /vrn_download/%s HTTP/1.1" 200' % name in log, "nginx served %s itself" % name, log)
        for n in (1, 2):
            with open(os.path.join(served, "service-%d.log" % n)) as f:
                up.check("vrn_download" not in f.read(), "instance %d was not asked for a package" % n)
    finally:
        pids = os.path.join(served, "pids")
        if os.path.exists(pids):
            with open(pids) as f:
                for pid in f.read().split():
                    try:
                        os.kill(int(pid), 15)
                    except ProcessLookupError:
                        pass
        env.close()
    if up.failures:
        print("%d failed" % len(up.failures))
        return 1
    print("program update behind nginx end to end: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
