#!/usr/bin/python3
"""The road a user walks with Kiekjesbode, through the real window.

Starts the built program as its own process with a fresh HOME on a virtual X display with a
window manager and the accessibility bus, points it at a kiekjesbode-lab on an ephemeral
127.0.0.1 port through the system-wide configuration file (as a lab's administrator does),
and drives it only as a user can: controls found in the accessibility tree by role and visible
name, keys and clicks through the X server, a drop with the X drag-and-drop protocol, titles as
the window manager shows them (_NET_WM_NAME). One line per step; a screenshot of the screen
for every step that fails.

    road.py --bin BUILD_DIR --source SOURCE_DIR [--shots DIR] [--keep] [--explore]

Exit status: 0 all steps passed, 1 a step failed, 77 no X server could be started.
"""

import argparse
import hashlib
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Desktop, NoDisplay, Processes, RoadError, wait_for  # noqa: E402

APP_TITLE = "Kiekjes Bode"          # message boxes carry the application title
SUFFIX = " \u2014 " + APP_TITLE      # what the toolkit appends to a window title when let
BUDGET = 240.0                        # no step starts after this many seconds
HARD_LIMIT = 285                      # seconds; CTest's limit is 300


class StepFailed(Exception):
    pass


class OutOfTime(BaseException):
    """The road's hard limit: not caught by a step, so every process still gets ended."""


def out_of_time(signum, frame):
    raise OutOfTime(f"the road ran out of its {HARD_LIMIT}s")


class Road:
    def __init__(self, args):
        self.args = args
        self.t0 = time.monotonic()
        self.tmp = tempfile.mkdtemp(prefix="kiekjes-road-")
        self.shots = os.path.abspath(args.shots or os.path.join(os.getcwd(), "road-screenshots"))
        os.makedirs(self.shots, exist_ok=True)
        self.procs = Processes(self.tmp)
        self.desk = Desktop(self.procs, self.tmp)
        self.prog = None
        self.app = None
        self.problems = []       # soft failures of the running step
        self.results = []
        self.titles_seen = {}
        self.photos = []

    # --- reporting ---------------------------------------------------------------------------

    def check(self, ok, what):
        if not ok:
            self.problems.append(what)
        return ok

    def expect(self, fn, want, what, timeout=3.0):
        """Waits (bounded) for fn() to give want, as the eye waits for a window to catch up
        with a key; notes the fault with the last value seen."""
        end = time.monotonic() + timeout
        while True:
            try:
                got = fn()
            except Exception as e:
                got = f"<{type(e).__name__}: {e}>"
            if got == want or time.monotonic() >= end:
                return self.equal(got, want, what)
            time.sleep(0.1)

    def equal(self, got, want, what):
        return self.check(got == want, f"{what}: {got!r}, expected {want!r}")

    def step(self, number, title, fn):
        self.problems = []
        started = time.monotonic()
        error = None
        try:
            if time.monotonic() - self.t0 > BUDGET:
                raise StepFailed("the road's time budget is spent")
            fn()
        except (RoadError, StepFailed, AssertionError) as e:
            error = str(e)
        except Exception as e:  # an unexpected error is this step's failure, not the road's end
            error = f"{type(e).__name__}: {e}"
            traceback.print_exc(file=sys.stderr)
        if error:
            self.problems.append(error)
        self.problems = list(dict.fromkeys(self.problems))  # a fault met twice is named once
        took = time.monotonic() - started
        ok = not self.problems
        line = f"{'PASS' if ok else 'FAIL'} step {number}: {title} ({took:.1f}s)"
        if not ok:
            shot = os.path.join(self.shots, f"step{number}.png")
            try:
                self.desk.screenshot(shot)
                line += f" [screenshot {shot}]"
            except Exception:
                pass
            try:
                tree = os.path.join(self.shots, f"step{number}.tree.txt")
                with open(tree, "w", encoding="utf-8") as f:
                    dump_tree(self.app.root(timeout=2), f)
            except Exception:
                pass
            line += "".join(f"\n    - {p}" for p in self.problems)
        print(line, flush=True)
        self.results.append(ok)
        return ok

    # --- set-up ------------------------------------------------------------------------------

    def run_tool(self, argv, **kw):
        out = subprocess.run(argv, capture_output=True, text=True, timeout=60, **kw)
        if out.returncode != 0:
            raise RoadError(f"{' '.join(argv)} failed: {out.stderr.strip() or out.stdout.strip()}")
        return out.stdout

    def set_up(self):
        env = self.desk.start()
        # A fresh account: its own HOME and XDG folders, nothing from the caller's session.
        home = os.path.join(self.tmp, "home")
        runtime = os.path.join(self.tmp, "runtime")
        for d in (home, runtime):
            os.makedirs(d, mode=0o700)
        env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"),
                   XDG_CONFIG_DIRS=os.path.join(self.tmp, "xdg"),
                   LANG="C.UTF-8", LC_ALL="C.UTF-8", TZ="Europe/Amsterdam",
                   QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   NO_AT_BRIDGE="0", QT_QPA_PLATFORMTHEME="")
        for k in ("QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_STYLE_OVERRIDE"):
            env.pop(k, None)
        self.env = env
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = env["DBUS_SESSION_BUS_ADDRESS"]
        os.environ["DISPLAY"] = env["DISPLAY"]
        global a11y
        import a11y  # noqa: E402  (needs the session bus in the environment)

        self.start_lab()
        self.make_photos()

    def start_lab(self):
        lab = os.path.join(self.tmp, "lab")
        os.makedirs(lab)
        with open(os.path.join(self.args.source, "data", "demo", "catalogue.json"), encoding="utf-8") as f:
            cat = json.load(f)
        # Every pickup location is served by the program's own server (empty host): the
        # system-wide file decides where that is.
        for loc in cat.get("locations", []):
            loc["host"] = ""
        self.catalogue = cat
        with open(os.path.join(lab, "catalogue.json"), "w", encoding="utf-8") as f:
            json.dump(cat, f, ensure_ascii=False)
        self.run_tool([os.path.join(self.args.bin, "tools", "kiekjesbode-penf"), "build",
                       os.path.join(lab, "catalogue.json"), "-o", os.path.join(lab, "PenF.dat")])
        conf = json.load(open(os.path.join(self.args.source, "data", "demo", "lab.json"), encoding="utf-8"))
        conf.update(listen="127.0.0.1", port=0, catalogue="PenF.dat", dataFolder="spool")
        self.lab_conf = os.path.join(lab, "lab.json")
        with open(self.lab_conf, "w", encoding="utf-8") as f:
            json.dump(conf, f, ensure_ascii=False)
        self.lab_bin = os.path.join(self.args.bin, "server", "kiekjesbode-lab")
        log = os.path.join(self.tmp, "lab.out")
        out = open(log, "wb")
        self.lab = self.procs.start("lab", [self.lab_bin, "--config", self.lab_conf, "--port", "0"],
                                    self.env, stdout=out, cwd=lab)

        def port():
            m = re.search(r"luistert op 127\.0\.0\.1:(\d+)", open(log, encoding="utf-8", errors="replace").read())
            if self.lab.poll() is not None:
                raise StepFailed("kiekjesbode-lab ended at start: " + open(log).read())
            return int(m.group(1)) if m else None
        self.lab_port = wait_for("kiekjesbode-lab to listen", port, timeout=15)
        self.lab_spool = os.path.join(lab, "spool")
        # The lab's address as its administrator sets it for every user of the computer.
        confdir = os.path.join(self.tmp, "xdg", "kiekjesbode")
        os.makedirs(confdir)
        with open(os.path.join(confdir, "kiekjesbode.conf"), "w") as f:
            f.write(f"[General]\nHost=127.0.0.1\nPort={self.lab_port}\n")

    def make_photos(self):
        folder = os.path.join(self.tmp, "foto's")
        os.makedirs(folder)
        specs = [("strand", "1800x1200", "gradient:orange-navy"), ("bos", "640x480", "gradient:green-black"),
                 ("haven", "2400x1600", "plasma:fractal")]
        for stem, size, fill in specs:
            path = os.path.join(folder, stem + ".jpg")
            self.run_tool(["convert", "-size", size, "-seed", "7", fill, "-quality", "85", path])
            self.photos.append(path)
        with open(os.path.join(folder, "lees mij.txt"), "w") as f:
            f.write("geen foto\n")
        self.not_a_photo = os.path.join(folder, "lees mij.txt")

    def start_program(self):
        binary = os.path.join(self.args.bin, "src", "gui", "kiekjesbode")
        if not os.path.exists(binary):
            binary = os.path.join(self.args.bin, "kiekjesbode")
        self.prog = self.procs.start("kiekjesbode", [binary], self.env, cwd=self.env["HOME"])
        self.app = a11y.App(self.prog.pid)
        self.app.root(timeout=30)
        return self.prog

    def end_program(self):
        if self.prog is not None:
            self.procs.end(self.prog, grace=2.0)
            self.prog = None

    def tear_down(self):
        self.procs.end_all()
        if not all(self.results):
            # The processes' output goes with the screenshots.
            for name in ("kiekjesbode.log", "lab.out", "lab.log", "xvfb.log", "openbox.log", "at-spi-bus.log"):
                src = os.path.join(self.tmp, name)
                if os.path.exists(src):
                    shutil.copy(src, os.path.join(self.shots, name))
        if self.args.keep:
            print(f"road: work folder kept: {self.tmp}", flush=True)
        else:
            shutil.rmtree(self.tmp, ignore_errors=True)

    # --- the user's means --------------------------------------------------------------------

    def xwin_for(self, caption, timeout=8.0):
        """The program's X window whose title is caption, with or without the suffix the
        toolkit may append; returns (window, exact title)."""
        def look():
            for win, t in self.desk.client_windows(self.prog.pid):
                if t is not None and (t == caption or t == caption + SUFFIX):
                    return (win, t)
            return None
        return wait_for(f"an X window titled {caption!r}", look, timeout=timeout, interval=0.15)

    def xwin_for_prefix(self, prefix, timeout=8.0):
        """The program's X window whose title starts with prefix: (window, title)."""
        def look():
            for win, t in self.desk.client_windows(self.prog.pid):
                if t is not None and t.startswith(prefix):
                    return (win, t)
            return None
        return wait_for(f"an X window titled {prefix!r}...", look, timeout=timeout, interval=0.15)

    def title_is(self, caption, timeout=8.0):
        """Checks that a window of the program shows exactly caption in its title bar."""
        _, t = self.xwin_for(caption, timeout)
        self.titles_seen[caption] = t
        return self.equal(t, caption, "title in the window manager")

    def window(self, caption, role=None, timeout=8.0):
        """Waits for a window by its caption (title as the window manager shows it, checked
        exactly) and returns its accessible."""
        self.title_is(caption, timeout)
        return self.app.window(name_is=None, role=role,
                               pred=lambda w: a11y.name(w) in (caption, caption + SUFFIX), timeout=timeout)

    def click(self, acc, modifiers=()):
        x, y = a11y.center(acc)
        self.desk.click(x, y, modifiers=modifiers)

    def press(self, win, button_name, timeout=5.0):
        b = a11y.need(win, "button", name_is=button_name, timeout=timeout)
        self.click(b)
        return b

    def message(self, timeout=8.0):
        """The next message box: (accessible, its text with line breaks as \\n)."""
        box = self.app.window(role="alert", timeout=timeout)
        self.title_is(APP_TITLE, timeout=3)
        texts = [a11y.text(l) for l in a11y.find_all(box, "label")]
        texts = [t for t in texts if t.strip()]
        return box, "\n".join(texts)

    def answer(self, box, button_name):
        self.press(box, button_name)
        if not self.app.gone(box, 5):
            raise StepFailed(f"the message box stays open after {button_name!r}")

    def main(self, timeout=8.0):
        return self.app.window(role="frame", timeout=timeout)

    def no_message(self, within=1.0):
        try:
            box = self.app.window(role="alert", timeout=within)
        except RoadError:
            return None
        return box


def parse_args():
    p = argparse.ArgumentParser()
    p.add_argument("--bin", required=True, help="the CMake build folder")
    p.add_argument("--source", required=True, help="the source tree")
    p.add_argument("--shots", help="folder for the screenshots of failed steps")
    p.add_argument("--keep", action="store_true", help="keep the work folder")
    p.add_argument("--explore", action="store_true", help="start the program and print its tree")
    p.add_argument("--until", type=int, default=7, help="walk the steps up to this one only")
    a = p.parse_args()
    a.bin, a.source = os.path.abspath(a.bin), os.path.abspath(a.source)
    return a


def dump_tree(acc, out, depth=0):
    """The accessibility tree below acc, one object a line (for a failed step's report)."""
    if depth > 12:
        return
    for c in a11y.children(acc):
        st = [s for s in ("showing", "focused", "enabled", "checked", "selected")
              if a11y.state(c, getattr(a11y.pyatspi, "STATE_" + s.upper()))]
        try:
            ext = a11y.extents(c)
        except Exception:
            ext = None
        out.write("  " * depth + f"{c.getRoleName()} {a11y.name(c)!r} {st} {ext}\n")
        dump_tree(c, out, depth + 1)


def explore(road):
    road.start_program()
    time.sleep(4)
    dump_tree(road.app.root(), sys.stdout)
    for win, t in road.desk.client_windows(road.prog.pid):
        print("X window", hex(win.id), repr(t))
    road.desk.screenshot(os.path.join(road.shots, "explore.png"))
    print("screenshot", os.path.join(road.shots, "explore.png"))


def main():
    args = parse_args()
    signal.signal(signal.SIGALRM, out_of_time)
    signal.signal(signal.SIGTERM, out_of_time)
    signal.alarm(HARD_LIMIT)
    road = Road(args)
    try:
        try:
            road.set_up()
        except NoDisplay as e:
            print(f"SKIP: {e}", flush=True)
            road.results.append(True)
            return 77
        if args.explore:
            explore(road)
            return 0
        import steps
        try:
            steps.walk(road)
        except OutOfTime as e:
            print(f"FAIL road: {e}", flush=True)
            road.results.append(False)
        passed = sum(road.results)
        failed = len(road.results) - passed
        print(f"road took {time.monotonic() - road.t0:.0f}s", flush=True)
        print(f"road: {passed} passed, {failed} failed", flush=True)
        return 0 if failed == 0 else 1
    finally:
        road.tear_down()


if __name__ == "__main__":
    sys.exit(main())
