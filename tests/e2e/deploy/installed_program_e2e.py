#!/usr/bin/python3
"""The installed program, as a learner meets it after installing it.

Installs the program component of a build into a fresh prefix (or takes an
installation that is already there, e.g. /usr after the Debian package),
starts <prefix>/bin/varnelo from there with an empty temporary folder on its
own X server, and checks through the trace that it unpacked the content
package the installation carries and showed the main window.

usage: installed_program_e2e.py <build folder> [--prefix DIR] [--service PROGRAM [--service-config FILE]]
                                [--screenshot PNG]
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2e_harness import Trace, XServer, clean_up, fail  # noqa: E402


def demo_config_without_news(program, work):
    """The demo configuration without news (its window would wait for a
    learner), its files where the demo service finds them."""
    demo = subprocess.run([program, "--print-demo-config"], check=True, capture_output=True, text=True).stdout
    beside = os.path.dirname(os.path.abspath(program))
    config = os.path.join(work, "service.conf")
    with open(config, "w", encoding="utf-8") as f:
        for line in demo.splitlines():
            if not line.startswith("news."):
                f.write(line.replace("= giz/", "= %s/giz/" % beside) + "\n")
    return config


def start_service(program, config, work):
    config = config or demo_config_without_news(program, work)
    log = open(os.path.join(work, "service.log"), "w+")
    proc = subprocess.Popen([program, "--port", "0", "--config", config], stdout=log, stderr=subprocess.STDOUT)
    for _ in range(100):
        log.seek(0)
        found = re.search(r"listening on (http://\S+/)", log.read())
        if found:
            return proc, found.group(1)
        if proc.poll() is not None:
            break
        time.sleep(0.05)
    fail("the service did not start")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--prefix")
    parser.add_argument("--service")
    parser.add_argument("--service-config")
    parser.add_argument("--screenshot")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    if not os.path.exists(os.path.join(build, "bin", "giz", "vrndata.giz")) and not args.prefix:
        print("no content package in this build: nothing to install")
        return 77

    work = tempfile.mkdtemp(prefix="vrn-e2e-installed-")
    procs = []
    x = None
    try:
        prefix = args.prefix
        if not prefix:
            prefix = os.path.join(work, "prefix")
            subprocess.run(["cmake", "--install", build, "--prefix", prefix, "--component", "program"],
                           check=True, stdout=subprocess.DEVNULL)
        program = os.path.join(prefix, "bin", "varnelo")
        if not os.access(program, os.X_OK):
            fail("no installed program at " + program)

        env = dict(os.environ, VARNELO_NO_BROWSER="1", VARNELO_AUTO_ANSWER="OK",
                   QTWEBENGINE_CHROMIUM_FLAGS=os.environ.get("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox"))
        env.pop("QT_QPA_PLATFORM", None)
        service = args.service or os.path.join(build, "bin", "varnelo-service")
        if os.access(service, os.X_OK):
            proc, url = start_service(service, args.service_config, work)
            procs.append(proc)
            env.update(VARNELO_SERVICE_SITE_URL=url, VARNELO_WEB_SITE_URL=url, VARNELO_UPDATE_HOST="127.0.0.1")

        x = XServer()
        tmp = os.path.join(work, "tmp")
        os.makedirs(tmp)
        os.makedirs(os.path.join(work, "tmpdir"))
        trace = Trace(os.path.join(work, "trace.jsonl"))
        env.update(TMP=tmp, TMPDIR=os.path.join(work, "tmpdir"), DISPLAY=x.display, VARNELO_TRACE=trace.path)
        # Started from somewhere else than its folder, as a desktop menu does.
        proc = subprocess.Popen([program], env=env, cwd="/")
        procs.append(proc)

        run = trace.wait_for("the content package to be unpacked", lambda e: e["ev"] == "process")
        if not run["program"].startswith(tmp) or not any(a.startswith("-d") for a in run["args"]):
            fail("unexpected unpacking process: %r" % run)
        trace.wait_for("the main window", lambda e: e["ev"] == "window" and e["name"] == "frmMain" and e["state"] == "shown")
        data = os.path.join(tmp, "Varnelo")
        for name in ("vrnbase.mdb", "vrndata.ver"):
            if not os.path.exists(os.path.join(data, name)):
                fail("the data folder has no %s after the first start" % name)
        if args.screenshot:
            time.sleep(3)  # past the fade-in
            subprocess.run(["import", "-display", x.display, "-window", "root", args.screenshot], check=False)
        print("installed program %s: unpacked its content and showed the main window" % program)
    finally:
        clean_up(procs, x, work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
