"""The desktop the road runs on: a virtual X display with a window manager and the
accessibility bus, the processes started on it (each ended by its own pid), and the user's
means on it: the accessibility tree, the keyboard and mouse through XTest, window titles as
the window manager reads them, and drags with the X drag-and-drop protocol.

Every wait here has a time limit; a wait that runs out raises RoadError with what was awaited.
"""

import os
import select
import shutil
import signal
import subprocess
import threading
import time


class RoadError(Exception):
    pass


class NoDisplay(Exception):
    """No X server could be started: the road cannot run here."""


def wait_for(what, fn, timeout=10.0, interval=0.1):
    """Calls fn until it returns something true and returns that; RoadError after timeout."""
    end = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = fn()
            if value:
                return value
        except Exception as e:  # the tree changes under us: a vanished object is a retry
            last_error = e
        if time.monotonic() >= end:
            extra = f" ({type(last_error).__name__}: {last_error})" if last_error else ""
            raise RoadError(f"gave up after {timeout:.0f}s waiting for {what}{extra}")
        time.sleep(interval)


def read_line(fd, timeout, proc):
    """One line a starting process writes to the pipe fd (closed here); b"" when it ends
    or the time runs out first."""
    line = b""
    end = time.monotonic() + timeout
    while time.monotonic() < end and not line.endswith(b"\n"):
        ready, _, _ = select.select([fd], [], [], 0.5)
        if ready:
            chunk = os.read(fd, 512)
            if not chunk:
                break
            line += chunk
        elif proc.poll() is not None:
            break
    os.close(fd)
    return line


class Processes:
    """Every process started here, ended by its pid (its own process group) at the end."""

    def __init__(self, logdir):
        self.logdir = logdir
        self.started = []

    def start(self, name, argv, env, stdout=None, **kw):
        log = open(os.path.join(self.logdir, name + ".log"), "ab")
        p = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL,
                             stdout=stdout if stdout is not None else log, stderr=log,
                             start_new_session=True, **kw)
        p.road_name = name
        self.started.append(p)
        return p

    def end(self, p, grace=3.0):
        if p.poll() is None:
            try:
                os.killpg(p.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                p.wait(grace)
            except subprocess.TimeoutExpired:
                pass
        # The group may hold children (the bus launcher's daemon): end them too.
        try:
            os.killpg(p.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        try:
            p.wait(2)
        except subprocess.TimeoutExpired:
            pass
        if p in self.started:
            self.started.remove(p)

    def end_all(self):
        for p in reversed(list(self.started)):
            self.end(p, grace=2.0)


class Desktop:
    """Xvfb + openbox + a session bus with the accessibility bus."""

    def __init__(self, procs, workdir, size=(1280, 1024)):
        self.procs = procs
        self.workdir = workdir
        self.size = size
        self.env = None
        self.display_name = None

    def start(self):
        if not shutil.which("Xvfb"):
            raise NoDisplay("Xvfb is not installed (Debian package xvfb)")
        env = dict(os.environ)
        for k in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
                  "SESSION_MANAGER", "XAUTHORITY"):
            env.pop(k, None)
        r, w = os.pipe()
        xvfb = self.procs.start("xvfb", ["Xvfb", "-displayfd", str(w), "-screen", "0",
                                         f"{self.size[0]}x{self.size[1]}x24", "-nolisten", "tcp",
                                         "-noreset"], env, pass_fds=(w,))
        os.close(w)
        number = read_line(r, 15, xvfb)
        if not number.strip().isdigit():
            self.procs.end(xvfb)
            raise NoDisplay("Xvfb did not start a display within 15 s (see xvfb.log)")
        self.display_name = ":" + number.decode().strip()
        env["DISPLAY"] = self.display_name

        # The session bus; the accessibility bus launcher registers on it.
        r, w = os.pipe()
        bus = self.procs.start("dbus", ["dbus-daemon", "--session", "--nofork", f"--print-address={w}"],
                         env, pass_fds=(w,))
        os.close(w)
        address = read_line(r, 10, bus)
        if not address.strip():
            raise RoadError("dbus-daemon gave no session bus address")
        env["DBUS_SESSION_BUS_ADDRESS"] = address.decode().strip()
        launcher = "/usr/libexec/at-spi-bus-launcher"
        if not os.path.exists(launcher):
            raise RoadError("at-spi-bus-launcher is missing (Debian package at-spi2-core)")
        self.procs.start("at-spi-bus", [launcher, "--launch-immediately"], env)

        def a11y_bus():
            out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                  "/org/a11y/bus", "org.a11y.Bus.GetAddress"], env=env,
                                 capture_output=True, text=True, timeout=5)
            return out.returncode == 0 and "unix:" in out.stdout
        wait_for("the accessibility bus", a11y_bus, timeout=15, interval=0.3)

        self.procs.start("openbox", ["openbox", "--sm-disable"], env)
        self.env = env
        from Xlib import display as xdisplay
        self.x = xdisplay.Display(self.display_name)
        self.atom = lambda name: self.x.intern_atom(name)
        root = self.x.screen().root

        def wm_running():
            prop = root.get_full_property(self.atom("_NET_SUPPORTING_WM_CHECK"), 0)
            return prop is not None and len(prop.value) > 0
        wait_for("the window manager", wm_running, timeout=15, interval=0.2)
        return env

    # --- window manager's view -------------------------------------------------------------

    def _prop(self, win, name, type_=0):
        try:
            p = win.get_full_property(self.atom(name), type_)
        except Exception:
            return None
        return p.value if p is not None else None

    def client_windows(self, pid=None):
        """The windows the window manager manages, as (window, title) pairs; of one process
        when pid is given."""
        root = self.x.screen().root
        ids = self._prop(root, "_NET_CLIENT_LIST") or []
        out = []
        for wid in ids:
            win = self.x.create_resource_object("window", wid)
            if pid is not None:
                p = self._prop(win, "_NET_WM_PID")
                if not p or p[0] != pid:
                    continue
            out.append((win, self.title(win)))
        return out

    def title(self, win):
        v = self._prop(win, "_NET_WM_NAME", self.atom("UTF8_STRING"))
        if v is None:
            return None
        return v.decode("utf-8", "replace") if isinstance(v, bytes) else str(v)

    def active_window(self):
        root = self.x.screen().root
        v = self._prop(root, "_NET_ACTIVE_WINDOW")
        if not v or not v[0]:
            return None
        return self.x.create_resource_object("window", v[0])

    def geometry(self, win):
        g = win.get_geometry()
        t = win.translate_coords(self.x.screen().root, 0, 0)
        return (-t.x, -t.y, g.width, g.height)

    # --- input through XTest ----------------------------------------------------------------

    def xdotool(self, *args):
        out = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=20)
        if out.returncode != 0:
            raise RoadError(f"xdotool {' '.join(args)}: {out.stderr.strip()}")
        return out.stdout

    def key(self, *keys, delay=40):
        self.xdotool("key", "--delay", str(delay), *keys)
        time.sleep(0.08)

    def type(self, text, delay=12):
        self.xdotool("type", "--delay", str(delay), "--", text)
        time.sleep(0.08)

    def click(self, x, y, button=1, modifiers=()):
        self.xdotool("mousemove", "--sync", str(int(x)), str(int(y)))
        for m in modifiers:
            self.xdotool("keydown", m)
        self.xdotool("click", str(button))
        for m in reversed(modifiers):
            self.xdotool("keyup", m)
        time.sleep(0.1)

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.display_name, "-window", "root", path],
                       env=self.env, capture_output=True, timeout=30)
        return path

    # --- X drag-and-drop ---------------------------------------------------------------------

    def drop_files(self, target_xid, x, y, paths, timeout=10.0):
        """Drags text/uri-list of paths from a window of our own onto target at root (x, y)
        with the XDND protocol, as a file manager does; returns the action the target took
        (None when it refused)."""
        from Xlib import X, display as xdisplay, protocol
        from urllib.parse import quote
        d = xdisplay.Display(self.display_name)
        atom = d.intern_atom
        root = d.screen().root
        src = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent, event_mask=X.PropertyChangeMask)
        uri_list = atom("text/uri-list")
        data = "".join("file://" + quote(p) + "\r\n" for p in paths).encode()
        sel = atom("XdndSelection")
        src.set_selection_owner(sel, X.CurrentTime)
        d.sync()
        target = d.create_resource_object("window", target_xid)

        def send(kind, l):
            ev = protocol.event.ClientMessage(window=target, client_type=atom(kind),
                                              data=(32, (src.id, *l)))
            target.send_event(ev, event_mask=0)
            d.flush()

        result = {"status": None, "finished": None}
        send("XdndEnter", (5 << 24, uri_list, 0, 0))
        pos = ((int(x) & 0xFFFF) << 16) | (int(y) & 0xFFFF)
        send("XdndPosition", (0, pos, X.CurrentTime, atom("XdndActionCopy")))
        end = time.monotonic() + timeout
        dropped = False
        while time.monotonic() < end and result["finished"] is None:
            while d.pending_events():
                ev = d.next_event()
                if ev.type == X.ClientMessage and ev.client_type == atom("XdndStatus"):
                    accepted = bool(ev.data[1][1] & 1)
                    result["status"] = accepted
                    if not dropped:
                        dropped = True
                        if accepted:
                            send("XdndDrop", (0, X.CurrentTime, 0, 0))
                        else:
                            send("XdndLeave", (0, 0, 0, 0))
                            result["finished"] = False
                elif ev.type == X.ClientMessage and ev.client_type == atom("XdndFinished"):
                    result["finished"] = ev.data[1][2] if (ev.data[1][1] & 1) else 0
                elif ev.type == X.SelectionRequest:
                    req = ev
                    prop = req.property or req.target
                    if req.target == uri_list:
                        req.requestor.change_property(prop, uri_list, 8, data)
                    elif req.target == atom("TARGETS"):
                        req.requestor.change_property(prop, atom("ATOM"), 32, [uri_list])
                    else:
                        prop = X.NONE
                    notify = protocol.event.SelectionNotify(time=req.time, requestor=req.requestor,
                                                            selection=req.selection, target=req.target,
                                                            property=prop)
                    req.requestor.send_event(notify)
                    d.flush()
            time.sleep(0.02)
        src.destroy()
        d.close()
        if result["status"] is None:
            raise RoadError("the drop target never answered XdndPosition")
        if result["finished"] is None:
            raise RoadError("the drop target never sent XdndFinished")
        return result["finished"] or None
