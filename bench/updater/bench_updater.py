#!/usr/bin/env python3
"""Times the updater's download + verify + unpack + swap of a program package
against curl + tar -x of the same package from the same service, in one run.

    bench/updater/bench_updater.py BUILD [--runs N]

The package is built from an install tree: `cmake --install BUILD --component
program --prefix STAGE` when the build installs bin/varnelo, otherwise a tree of the build's
own outputs laid out the same way. Its bin/varnelo is the stand-in program
of the tests (the updater starts the new program; the real one would open
its windows), so the real program travels as share/varnelo/varnelo.bin and
the package keeps its real size. Prints the medians and the ratio
updater / (curl + tar).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e", "updater"))
import updater_e2e as e2e  # noqa: E402


def install_tree(env, build, name, fake):
    stage = env.path("stage-" + name)
    shutil.rmtree(stage, ignore_errors=True)
    subprocess.run(["cmake", "--install", build, "--component", "program", "--prefix", stage],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    real = os.path.join(stage, "bin", "varnelo")
    if not os.path.isfile(real):
        shutil.rmtree(stage, ignore_errors=True)
        os.makedirs(os.path.join(stage, "bin"))
        os.makedirs(os.path.join(stage, "share", "varnelo"))
        for tool in ("varnelo", "varnelo-updater", "varnelo-service"):
            shutil.copy(os.path.join(build, "bin", tool), os.path.join(stage, "bin", tool))
        giz = os.path.join(build, "bin", "giz")
        if os.path.isdir(giz):
            shutil.copytree(giz, os.path.join(stage, "share", "varnelo", "giz"))
    shutil.move(real, os.path.join(stage, "share", "varnelo", "varnelo.bin"))
    shutil.copy(env.fake(fake), real)
    return stage


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--runs", type=int, default=5)
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    env = e2e.Env(build, source)
    try:
        old_pkg = e2e.make_package(env, install_tree(env, build, "old", "v1"), "old")
        new_pkg = e2e.make_package(env, install_tree(env, build, "new", "v2"), "new")
        host = env.serve(new_pkg, "2.1.0")
        root = env.path("inst", "varnelo")
        size = os.path.getsize(new_pkg)
        updater_times, baseline_times = [], []
        for i in range(a.runs):
            # Baseline: fetch package and signature, unpack beside, as a shell would.
            out = env.path("curl")
            shutil.rmtree(out, ignore_errors=True)
            os.makedirs(out)
            began = time.monotonic()
            subprocess.run(["curl", "-sf", "-o", os.path.join(out, "p.tgz"), "http://%s/vrn_download/vrnprog.tgz" % host,
                            "-o", os.path.join(out, "p.tgz.sig"), "http://%s/vrn_download/vrnprog.tgz.sig" % host],
                           check=True)
            subprocess.run(["tar", "-xzf", os.path.join(out, "p.tgz"), "-C", out], check=True)
            baseline_times.append(time.monotonic() - began)

            e2e.install(old_pkg, root)
            u = e2e.Updater(env, "bench", os.path.join(root, "bin"))
            began = time.monotonic()
            rc, err = u.run("vrn_updater", host)
            updater_times.append(time.monotonic() - began)
            if rc != 0:
                print("updater failed:", err, u.log())
                return 1
        up, base = statistics.median(updater_times), statistics.median(baseline_times)
        print("package %.1f MiB, %d runs" % (size / 1048576, a.runs))
        print("updater (start, download, verify, unpack, check, swap, first start): median %.3f s" % up)
        print("curl + tar -x of the same package:                                  median %.3f s" % base)
        print("ratio updater / (curl + tar): %.2f" % (up / base))
    finally:
        env.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
