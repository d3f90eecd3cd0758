#!/usr/bin/python3
"""The service deployed behind nginx, end to end.

Starts two service instances and nginx in front of them with
scripts/serve-behind-nginx.sh, announces a newer content version than the
build's package so a learner's program must fetch it, then:
- sends the program's startup requests through the proxy and checks the
  answers and that both instances served some of them (their logs);
- downloads the content package and its signature through the proxy, whole
  and as a resumed range, and compares them byte for byte;
- starts the program against the proxy and checks that every request and
  download it traced went to the proxy and that it reached the main window.

usage: behind_nginx_e2e.py <build folder>
"""
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2e_harness import Trace, XServer, clean_up, fail  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
KEY = "tamrivobedsun"
ANNOUNCED = "9.9.9"


def fetch(url, body=None, headers=None):
    request = urllib.request.Request(url, data=body.encode() if body is not None else None, headers=headers or {})
    with urllib.request.urlopen(request, timeout=20) as r:
        return r.status, r.read()


def requests_in(log):
    with open(log, encoding="utf-8", errors="replace") as f:
        return [line for line in f if ".asp" in line]


def main():
    build = os.path.abspath(sys.argv[1])
    giz = os.path.join(build, "bin", "giz")
    if not os.path.exists(os.path.join(giz, "vrndata.giz")):
        print("no content package in this build")
        return 77
    if not shutil.which("nginx") and not os.path.exists("/usr/sbin/nginx"):
        print("nginx is not installed")
        return 77

    work = tempfile.mkdtemp(prefix="vrn-e2e-nginx-")
    os.chmod(work, 0o755)
    x = None
    program = None
    try:
        demo = subprocess.run([os.path.join(build, "bin", "varnelo-service"), "--print-demo-config"],
                              check=True, capture_output=True, text=True).stdout
        # No news: its window would wait for a learner to close it.
        lines = [line for line in demo.splitlines()
                 if not line.startswith(("dataversion", "package", "signature", "news."))]
        lines += ["dataversion.vrn = " + ANNOUNCED, "package = %s/vrndata.giz" % giz, "signature = %s/vrndata.giz.sig" % giz]
        config = os.path.join(work, "service.conf")
        with open(config, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        served = os.path.join(work, "served")
        out = subprocess.run([os.path.join(ROOT, "scripts", "serve-behind-nginx.sh"), "--detach", "--instances", "2",
                              "--config", config, "--publish", giz, "--work", served, build],
                             check=True, capture_output=True, text=True).stdout
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        proxy = values["NGINX_URL"]

        # The startup's questions, a few times over so both instances get some.
        answers = {
            "p_getconn.asp": ("key=%s" % KEY, lambda a: a.startswith("ONLINE ")),
            "p_getversion.asp": ("key=%s&type=vrn" % KEY, lambda a: a.count(".") == 2),
            "p_all_getdbver.asp": ("key=%s&softcode=vrn" % KEY, lambda a: a == ANNOUNCED),
            "p_publisher_news.asp": ("key=%s&softcode=vrn" % KEY, lambda a: a.startswith(("OK_" + proxy, "NO_NEWS"))),
        }
        for _ in range(3):
            for page, (body, good) in answers.items():
                status, answer = fetch(proxy + page, body, {"Content-Type": "application/x-www-form-urlencoded"})
                text = answer.decode("big5", errors="replace")
                if status != 200 or not good(text):
                    fail("%s through the proxy answered %d %r" % (page, status, text))
        for n in (1, 2):
            if not requests_in(os.path.join(served, "service-%d.log" % n)):
                fail("instance %d served none of the requests" % n)

        # The package and its signature come from disk through the proxy, whole or resumed.
        for name in ("vrndata.giz", "vrndata.giz.sig"):
            with open(os.path.join(giz, name), "rb") as f:
                original = f.read()
            status, whole = fetch(proxy + "vrn_download/" + name)
            if status != 200 or whole != original:
                fail("%s through the proxy differs from the published file" % name)
            half = len(original) // 2
            status, rest = fetch(proxy + "vrn_download/" + name, headers={"Range": "bytes=%d-" % half})
            if status != 206 or rest != original[half:]:
                fail("resuming %s through the proxy gave %d and %d bytes" % (name, status, len(rest)))

        # The program itself, pointed at the proxy.
        x = XServer()
        tmp = os.path.join(work, "tmp")
        os.makedirs(tmp)
        trace = Trace(os.path.join(work, "trace.jsonl"))
        env = dict(os.environ, TMP=tmp, TMPDIR=tmp, DISPLAY=x.display, VARNELO_TRACE=trace.path,
                   VARNELO_SERVICE_SITE_URL=proxy, VARNELO_WEB_SITE_URL=proxy, VARNELO_UPDATE_HOST="127.0.0.1",
                   VARNELO_NO_BROWSER="1", VARNELO_AUTO_ANSWER="OK",
                   QTWEBENGINE_CHROMIUM_FLAGS=os.environ.get("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox"))
        env.pop("QT_QPA_PLATFORM", None)
        program = subprocess.Popen([os.path.join(build, "bin", "varnelo")], env=env)
        trace.wait_for("the main window", lambda e: e["ev"] == "window" and e["name"] == "frmMain" and e["state"] == "shown",
                       timeout=120)
        for e in trace.events():
            if e["ev"] in ("request", "download") and not str(e.get("url", "")).startswith(proxy):
                fail("the program went around the proxy: %r" % e)
        asked = [e for e in trace.events() if e["ev"] == "request"]
        downloads = [e for e in trace.events() if e["ev"] == "download"]
        # A program that asks for the content version must fetch the newer
        # content announced here, whole, through the proxy.
        if any("p_all_getdbver.asp" in e["url"] for e in asked):
            size = os.path.getsize(os.path.join(giz, "vrndata.giz"))
            if not any(e["state"] == "complete" and e["url"] == proxy + "vrn_download/vrndata.giz" and e["bytes"] == size
                       for e in downloads):
                fail("the program did not download the announced content through the proxy: %r" % downloads)
        print("program: %d request(s) and %d download event(s) through the proxy" % (len(asked), len(downloads)))
        print("behind nginx end to end: passed")
    finally:
        pids = os.path.join(work, "served", "pids")
        if os.path.exists(pids):
            with open(pids) as f:
                for pid in f.read().split():
                    try:
                        os.kill(int(pid), 15)
                    except ProcessLookupError:
                        pass
        clean_up([program] if program else [], x, work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
