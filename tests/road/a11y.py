"""The accessibility tree of one program, as a screen reader sees it (AT-SPI via pyatspi).
Import after the session bus address is in the environment."""

import time

import pyatspi

from desktop import RoadError, wait_for

ROLE = {
    "frame": pyatspi.ROLE_FRAME, "dialog": pyatspi.ROLE_DIALOG, "alert": pyatspi.ROLE_ALERT,
    "window": pyatspi.ROLE_WINDOW, "button": pyatspi.ROLE_PUSH_BUTTON, "text": pyatspi.ROLE_TEXT,
    "label": pyatspi.ROLE_LABEL, "combo": pyatspi.ROLE_COMBO_BOX, "radio": pyatspi.ROLE_RADIO_BUTTON,
    "check": pyatspi.ROLE_CHECK_BOX, "table": pyatspi.ROLE_TABLE, "tree": pyatspi.ROLE_TREE,
    "tree_table": pyatspi.ROLE_TREE_TABLE, "list": pyatspi.ROLE_LIST, "status": pyatspi.ROLE_STATUS_BAR,
    "menu": pyatspi.ROLE_MENU, "menu_item": pyatspi.ROLE_MENU_ITEM, "spin": pyatspi.ROLE_SPIN_BUTTON,
    "cell": pyatspi.ROLE_TABLE_CELL, "list_item": pyatspi.ROLE_LIST_ITEM,
}
TOPLEVEL = {pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT, pyatspi.ROLE_WINDOW,
            pyatspi.ROLE_FILE_CHOOSER}


def state(acc, s):
    try:
        return acc.getState().contains(s)
    except Exception:
        return False


def showing(acc):
    return state(acc, pyatspi.STATE_SHOWING)


def children(acc):
    try:
        n = acc.childCount
    except Exception:
        return []
    out = []
    for i in range(n):
        try:
            c = acc.getChildAtIndex(i)
        except Exception:
            c = None
        if c is not None:
            out.append(c)
    return out


def descendants(acc, max_depth=14, skip_hidden=True, stop_roles=(pyatspi.ROLE_TABLE_CELL,)):
    """Breadth first; hidden subtrees and table cells' insides are skipped."""
    level = [acc]
    for _ in range(max_depth):
        nxt = []
        for a in level:
            for c in children(a):
                try:
                    role = c.getRole()
                except Exception:
                    continue
                if skip_hidden and not showing(c) and role not in (pyatspi.ROLE_TABLE_CELL,):
                    continue
                yield c
                if role in stop_roles or role in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE,
                                                  pyatspi.ROLE_TREE, pyatspi.ROLE_LIST):
                    continue
                nxt.append(c)
        if not nxt:
            return
        level = nxt


def name(acc):
    try:
        return acc.name or ""
    except Exception:
        return ""


def role_of(acc):
    try:
        return acc.getRole()
    except Exception:
        return None


def find(root, role=None, name_is=None, name_starts=None, pred=None):
    want = ROLE[role] if isinstance(role, str) else role
    for d in descendants(root):
        if want is not None and role_of(d) != want:
            continue
        n = name(d)
        if name_is is not None and n != name_is:
            continue
        if name_starts is not None and not n.startswith(name_starts):
            continue
        if pred is not None and not pred(d):
            continue
        return d
    return None


def find_all(root, role=None, pred=None):
    want = ROLE[role] if isinstance(role, str) else role
    return [d for d in descendants(root) if (want is None or role_of(d) == want) and (pred is None or pred(d))]


def need(root, role=None, name_is=None, name_starts=None, pred=None, timeout=8.0):
    what = f"{role} {name_is or name_starts or ''!r}".strip()
    return wait_for(what, lambda: find(root, role, name_is, name_starts, pred), timeout=timeout, interval=0.2)


def text(acc):
    try:
        t = acc.queryText()
        return t.getText(0, -1)
    except NotImplementedError:
        return name(acc)
    except Exception:
        return name(acc)


def center(acc):
    c = acc.queryComponent()
    x, y, w, h = c.getExtents(pyatspi.DESKTOP_COORDS)
    if w <= 0 or h <= 0:
        raise RoadError(f"{name(acc)!r} has no size on the screen")
    return x + w / 2, y + h / 2


def extents(acc):
    return acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def focused(root):
    for d in descendants(root):
        if state(d, pyatspi.STATE_FOCUSED):
            return d
    return None


def enabled(acc):
    return state(acc, pyatspi.STATE_ENABLED) or state(acc, pyatspi.STATE_SENSITIVE)


def checked(acc):
    return state(acc, pyatspi.STATE_CHECKED)


class App:
    """One running program, found in the tree by its process id."""

    def __init__(self, pid):
        self.pid = pid
        self._root = None

    def root(self, timeout=20.0):
        def look():
            desktop = pyatspi.Registry.getDesktop(0)
            for a in children(desktop):
                try:
                    if a.get_process_id() == self.pid:
                        return a
                except Exception:
                    continue
            return None
        if self._root is None:
            self._root = wait_for(f"program {self.pid} on the accessibility bus", look, timeout=timeout,
                                  interval=0.3)
        return self._root

    def windows(self):
        out = []
        for w in children(self.root()):
            if role_of(w) in TOPLEVEL and showing(w):
                out.append(w)
        return out

    def window(self, name_is=None, role=None, pred=None, timeout=8.0):
        want = ROLE[role] if isinstance(role, str) else role

        def look():
            for w in self.windows():
                if name_is is not None and name(w) != name_is:
                    continue
                if want is not None and role_of(w) != want:
                    continue
                if pred is not None and not pred(w):
                    continue
                return w
            return None
        return wait_for(f"window {name_is or role!r}", look, timeout=timeout, interval=0.15)

    def gone(self, win, timeout=5.0):
        """True when the window no longer shows within the time."""
        try:
            wait_for("window to close", lambda: not showing(win) or win not in self.windows(),
                     timeout=timeout, interval=0.15)
            return True
        except RoadError:
            return False


def table_rows(table):
    """The cell texts of every row (list of lists) and the column headers."""
    t = table.queryTable()
    rows, cols = t.nRows, t.nColumns
    headers = []
    for c in range(cols):
        h = None
        try:
            h = t.getColumnHeader(c)
        except Exception:
            pass
        headers.append(name(h) if h is not None else (t.getColumnDescription(c) or ""))
    out = []
    for r in range(rows):
        out.append([name(t.getAccessibleAt(r, c)) for c in range(cols)])
    return headers, out


def selected_rows(table):
    t = table.queryTable()
    try:
        return sorted(t.getSelectedRows())
    except Exception:
        return sorted(r for r in range(t.nRows) if state(t.getAccessibleAt(r, 0), pyatspi.STATE_SELECTED))


def cell(table, r, c):
    return table.queryTable().getAccessibleAt(r, c)


def sleep(s):
    time.sleep(s)
