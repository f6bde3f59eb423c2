"""The seven steps of the road. Each checks what the user sees; a fault is noted and the step
goes on where it can, so one run names every fault of the step."""

import hashlib
import os
import re
import shutil
import subprocess
import time

import a11y
from desktop import RoadError, wait_for

CUSTOMER = [  # accessible name of the box, what the user types, what the box then holds
    ("Voornaam", "Eva", "Eva"),
    ("Tussenvoegsel", "de", "de"),
    ("Achternaam *", "Wit", "Wit"),
    ("Straat *", "Dorpsstraat", "Dorpsstraat"),
    ("Nummer *", "3", "3"),
    ("Postcode *", "1121", "1121"),
    ("Postcode letters", "cd", "CD"),
    ("Woonplaats *", "Amstelrade", "Amstelrade"),
    ("Telefoonnummer", "020-1234567", "020-1234567"),
    ("E-mailadres", "eva@voorbeeld.nl", "eva@voorbeeld.nl"),
]
TAB_ORDER = ["Titel *", "Voornaam", "Tussenvoegsel", "Achternaam *", "Straat *", "Nummer *", "Postcode *",
             "Postcode letters", "Woonplaats *", "Telefoonnummer", "E-mailadres"]
MANDATORY = ("De volgende verplichte velden hebt u niet ingevuld:\n - Titel\n - Achternaam\n - Straat\n"
             " - Postcode\n - Woonplaats\nDeze gegevens moeten ingevuld worden!")
NO_CATALOGUE = ("Er is geen informatie beschikbaar over formaten.\nDownload nieuwe informatie met de functie\n"
                "\"Prijzen/Formaten bijwerken\" uit het \"Wijzig\"-menu.")
COLUMNS = ["Naam", "Aantal", "Formaat", "G/M", "Kl/ZW/Se", "Kwaliteit", "Prijs"]
QUALITY = ["Uitstekend", "Goed", "Aanvaardbaar", "Onvoldoende", "Slecht", "Onbekend"]
MAIN_NEW = "Kiekjesbode - Naamloos"
SERVICE = "Kiekjesbode - Service & Afhaallocatie"


def norm(s):
    """Texts as the eye reads them: line breaks as \\n, no-break spaces as spaces, no
    trailing white space on a line."""
    s = s.replace("\r\n", "\n").replace("\r", "\n").replace("\u00a0", " ").replace("\u202f", " ")
    return "\n".join(line.rstrip() for line in s.split("\n")).strip("\n")


def money(amount):
    return "€ " + f"{amount:.2f}".replace(".", ",")


def walk(road):
    s = Steps(road)
    steps = [
        ("first start: customer dialog, Tab order, Delete/Escape, mandatory fields", s.first_start),
        ("no catalogue: message, download, settings dialog with formats", s.catalogue),
        ("photos by file dialog and by drop: rows, quality, status bar", s.photos),
        ("selection changes nothing; edits apply to the whole selection", s.selection),
        ("save as, close with its questions, start again, open", s.save_close_open),
        ("send three orders: approve with Enter, decline, approve with Enter", s.send),
        ("the lab holds both approved orders, photos byte-identical", s.lab_orders),
    ]
    for number, (title, fn) in enumerate(steps[:road.args.until], start=1):
        road.step(number, title, fn)


class Steps:
    def __init__(self, road):
        self.r = road
        self.d = road.desk
        self.first_messages = []
        self.orders = []           # order numbers the program reported
        self.rows_saved = None
        self.folder = os.path.join(road.tmp, "orders")
        os.makedirs(self.folder)

    # --- shared moves ------------------------------------------------------------------------

    def fields(self, dlg):
        return {a11y.name(t): t for t in a11y.find_all(dlg, "text")}

    def focus_name(self, dlg):
        f = a11y.focused(dlg)
        return a11y.name(f) if f is not None else None

    def main(self):
        return self.r.main()

    def list_view(self):
        main = self.main()
        return a11y.need(main, None, name_is="Orderlijst",
                         pred=lambda a: a11y.role_of(a) in (a11y.ROLE["tree_table"], a11y.ROLE["table"],
                                                             a11y.ROLE["tree"], a11y.ROLE["list"]))

    def rows(self):
        return a11y.table_rows(self.list_view())

    def status_texts(self):
        bar = a11y.need(self.main(), "status")
        return [norm(a11y.text(l)) for l in a11y.find_all(bar, "label")]

    def main_title(self):
        """The main window's title as the window manager shows it, less the application
        name the toolkit may append (the title checks name that fault): the document's name
        and, while it has unsaved changes, the desktop's "*"."""
        win, t = self.r.xwin_for_prefix("Kiekjesbode - ")
        return t[:-len(self.r_suffix())] if t.endswith(self.r_suffix()) else t

    def dismiss_messages(self, within=1.5, answer="OK"):
        """Answers every message box that shows within the time; returns their texts."""
        texts = []
        while True:
            box = self.r.no_message(within)
            if box is None:
                return texts
            texts.append(norm("\n".join(a11y.text(l) for l in a11y.find_all(box, "label"))))
            names = [a11y.name(b) for b in a11y.find_all(box, "button")]
            self.r.answer(box, answer if answer in names else names[0])

    def service_dialog(self, timeout=10.0):
        """The new order's question for service and pickup location: the standard service
        at the catalogue's first location."""
        dlg = self.r.window(SERVICE, timeout=timeout)
        self.pick(self.combo(dlg, 0), "Standaardservice")
        self.pick(self.combo(dlg, 1), self.r.catalogue["locations"][0]["name"])
        self.r.press(dlg, "Oké")
        self.r.check(self.r.app.gone(dlg, 5), "the service dialog stays open after Oké")

    def file_dialog(self):
        for w in self.r.app.windows():
            if a11y.role_of(w) in (a11y.ROLE["dialog"], a11y.pyatspi.ROLE_FILE_CHOOSER) and \
                    a11y.find(w, "text") is not None and a11y.find(w, "button", name_starts="Annuleren"):
                return w
        return None

    def file_dialog_open(self, timeout):
        try:
            return wait_for("the file dialog", self.file_dialog, timeout=timeout, interval=0.2)
        except RoadError:
            return None

    def file_dialog_type(self, text, timeout=8.0):
        """Types a path into the program's file dialog and confirms it with Enter."""
        dlg = wait_for("the file dialog", self.file_dialog, timeout=timeout, interval=0.2)
        t = self.d.title(self.d.active_window()) or ""
        self.r.check(not t.endswith(self.r_suffix()), f"file dialog title {t!r} carries the application name")
        self.d.key("ctrl+a")
        self.d.type(text)
        self.d.key("Return")
        if not self.r.app.gone(dlg, 6):
            raise RoadError(f"the file dialog did not take {text!r}")

    def r_suffix(self):
        from road import SUFFIX
        return SUFFIX

    # --- step 1 ------------------------------------------------------------------------------

    def first_start(self):
        r = self.r
        r.start_program()
        # What start-up found wrong comes first: without a catalogue, one message.
        box, text = r.message(timeout=20)
        self.first_messages.append(norm(text))
        r.answer(box, "OK")
        dlg = r.window("Vul uw gegevens in", role="dialog", timeout=10)
        cancel = a11y.need(dlg, "button", name_is="Annuleren")
        r.check(not a11y.enabled(cancel), "Annuleren is enabled at the first start")
        ok = a11y.need(dlg, "button", name_is="Toepassen")

        # Tab order: round the dialog once.
        start = self.focus_name(dlg)
        order = [start]
        for _ in range(20):
            self.d.key("Tab")
            n = wait_for("the focus", lambda: self.focus_name(dlg), timeout=3)
            if n == start:
                break
            order.append(n)
        fields_seen = [n for n in order if n in TAB_ORDER]
        r.equal(fields_seen, TAB_ORDER, "Tab order of the fields")
        r.check("Toepassen" in order and "Annuleren" not in order,
                f"Tab order should reach Toepassen and skip the disabled Annuleren: {order}")

        # Nothing filled in: the mandatory-field message, and the dialog stays.
        self.r.click(ok)
        box, text = r.message()
        r.equal(norm(text), MANDATORY, "mandatory-field message")
        r.answer(box, "OK")
        r.check(a11y.showing(dlg), "the customer dialog closed after the mandatory-field message")

        # Title: type to choose in the drop-down list.
        self.pick(self.combo(dlg, 0), "Mevr.")

        boxes = self.fields(dlg)
        for label, typed, shown in CUSTOMER:
            box = boxes.get(label)
            if box is None:
                r.check(False, f"no text box named {label!r}")
                continue
            self.r.click(box)
            self.d.key("ctrl+a", "BackSpace")
            self.d.type(typed)
            r.expect(lambda: a11y.text(box), shown, f"{label} after typing")
            # Delete removes the character after the cursor; typing it again restores it.
            self.d.key("Home", "Delete")
            if not r.expect(lambda: a11y.text(box), shown[1:], f"{label} after Home, Delete"):
                self.d.key("ctrl+a", "BackSpace")
                self.d.type(typed)
                continue
            self.d.type(typed[0])
            r.expect(lambda: a11y.text(box), shown, f"{label} after retyping its first character")
        # Escape may not end the first start's dialog (it cannot be cancelled).
        self.r.click(boxes.get("Telefoonnummer") or ok)
        self.d.key("Escape")
        time.sleep(0.5)
        dlg = r.app.window(name_is="Vul uw gegevens in", timeout=3)
        r.equal({k: a11y.text(v) for k, v in self.fields(dlg).items() if k in dict((c[0], 1) for c in CUSTOMER)},
                {c[0]: c[2] for c in CUSTOMER}, "the typed details after Escape")
        radio = a11y.need(dlg, "radio", name_starts="Ik kom de foto's afhalen")
        self.r.click(radio)
        self.r.click(a11y.need(dlg, "button", name_is="Toepassen"))
        if not r.app.gone(dlg, 5):
            box = r.no_message(1)
            raise RoadError("the customer dialog stays open after Toepassen"
                            + (f": {a11y.name(box)}" if box else ""))
        r.title_is(MAIN_NEW, timeout=10)

        # The details were applied: the dialog shows them again; Escape in any box, and
        # a Delete before it, changes nothing.
        for label in ["Titel *"] + [c[0] for c in CUSTOMER]:
            self.d.key("shift+ctrl+k")
            dlg = r.window("Klantgegevens", role="dialog")
            if label == "Titel *":
                combo = self.combo(dlg, 0)
                r.check(self.combo_text(combo) == "Mevr.", f"Titel shown as {self.combo_text(combo)!r}")
                shown = {k: a11y.text(v) for k, v in self.fields(dlg).items()}
                r.equal({c[0]: shown.get(c[0]) for c in CUSTOMER}, {c[0]: c[2] for c in CUSTOMER},
                        "details shown by Klantgegevens...")
                r.check(a11y.enabled(a11y.need(dlg, "button", name_is="Annuleren")),
                        "Annuleren stays disabled after the first start")
                self.r.click(combo)
                self.d.key("Escape")  # closes the open list only
                time.sleep(0.2)
                if not a11y.showing(dlg):
                    r.check(False, "Escape on the open Titel list closed the whole dialog")
                    continue
            else:
                box = self.fields(dlg)[label]
                self.r.click(box)
                self.d.key("End", "BackSpace")
            self.d.key("Escape")
            if not r.app.gone(dlg, 2.5):
                r.check(False, f"Escape in {label!r} does not cancel the customer dialog")
                self.r.press(dlg, "Annuleren")
                r.app.gone(dlg, 3)
        self.d.key("shift+ctrl+k")
        dlg = r.window("Klantgegevens", role="dialog")
        shown = {k: a11y.text(v) for k, v in self.fields(dlg).items()}
        r.equal({c[0]: shown.get(c[0]) for c in CUSTOMER}, {c[0]: c[2] for c in CUSTOMER},
                "details after the cancelled edits")
        self.r.press(dlg, "Annuleren")
        r.check(r.app.gone(dlg, 3), "Annuleren does not close the customer dialog")

    def combo_text(self, combo):
        for c in a11y.children(combo):
            for item in a11y.descendants(c, skip_hidden=False):
                if a11y.state(item, a11y.pyatspi.STATE_SELECTED):
                    return a11y.name(item)
        try:
            return combo.queryText().getText(0, -1)
        except Exception:
            pass
        return None

    def combo_items(self, combo):
        """The entries of a drop-down list, as accessibles (they show while it is open)."""
        out = []
        for lst in a11y.children(combo):
            if a11y.role_of(lst) == a11y.ROLE["list"]:
                out += a11y.children(lst)
        return out

    def combo(self, win, index):
        """The drop-down list at that place among the window's drop-down lists (their
        accessible name follows the chosen entry)."""
        combos = a11y.find_all(win, "combo")
        if len(combos) <= index:
            raise RoadError(f"{a11y.name(win)!r} has {len(combos)} drop-down lists, not {index + 1}")
        return combos[index]

    def pick(self, combo, label, timeout=5.0):
        """Opens the drop-down list with a click, types the entry's text (the list's own
        search) and takes it with Enter; checks that the box then shows it."""
        self.r.click(combo)

        def opened():
            return any(a11y.showing(l) for l in a11y.children(combo) if a11y.role_of(l) == a11y.ROLE["list"])
        wait_for(f"the drop-down list of {a11y.name(combo)!r} to open", opened, timeout=timeout, interval=0.2)
        time.sleep(0.2)
        self.d.type(label)
        self.d.key("Return")
        time.sleep(0.3)
        self.r.expect(lambda: self.combo_text(combo), label, f"entry chosen in {a11y.name(combo)!r}")

    # --- step 2 ------------------------------------------------------------------------------

    def catalogue(self):
        r = self.r
        r.equal(self.first_messages[:1], [NO_CATALOGUE], "message at a start without catalogue")
        add = a11y.need(self.main(), "button", name_is="Toevoegen")
        r.check(not a11y.enabled(add), "Toevoegen is enabled without a catalogue")
        self.d.key("ctrl+b")
        dlg = r.window("Prijzen en formaten bijwerken", role="dialog")
        labels = [norm(a11y.text(l)) for l in a11y.find_all(dlg, "label")]
        r.check(any(t.startswith("Klik op 'Start'") for t in labels), f"no \"Klik op 'Start'\" in {labels}")
        r.press(dlg, "Start")
        box, text = r.message(timeout=15)
        r.equal(norm(text), "Wilt u het nieuwe P&F-bestand downloaden?", "download question")
        r.answer(box, "Ja")
        r.check(r.app.gone(dlg, 15), "the update dialog stays open after the download")
        # What the update may ask on the way: a new default format, the pickup location.
        for _ in range(4):
            try:
                rep = r.window("Kiekjesbode - Kies een nieuw standaardformaat", timeout=1.5)
            except RoadError:
                rep = None
            if rep is not None:
                r.press(rep, "Oké")
                r.app.gone(rep, 3)
                continue
            texts = self.dismiss_messages(within=1.0)
            for t in texts:
                r.check(t == "Controleer uw afhaallocatie. Deze kan automatisch gewijzigd zijn.",
                        f"message after the download: {t!r}")
            if not texts:
                break
        add = a11y.need(self.main(), "button", name_is="Toevoegen")
        r.check(a11y.enabled(add), "Toevoegen stays disabled after the download")
        status = self.status_texts()
        version = "P&F-versie: " + "".join(reversed(r.catalogue["date"].split("-"))) + \
            f"-{r.catalogue['edition']:02d}"
        r.check(version in status, f"status bar after the download: {status}, expected {version!r}")

        # The settings dialog now offers the formats, and closes with Toepassen and Annuleren.
        formats = [f["name"] for f in r.catalogue["formats"]]
        for button in ("Toepassen", "Annuleren"):
            self.d.key("shift+ctrl+i")
            dlg = r.window("Instellingen", role="dialog")
            combo = self.combo(dlg, 0)
            items = [a11y.name(i) for i in self.combo_items(combo)]
            r.equal(items, formats, "formats offered by the settings dialog")
            r.press(dlg, button)
            if r.app.gone(dlg, 3):
                continue
            texts = self.dismiss_messages(within=1.0)
            r.check(False, f"Instellingen does not close with {button}: {texts}")
            for way in ("Annuleren", "Escape"):
                if way == "Escape":
                    self.d.key("Escape")
                else:
                    r.press(dlg, way)
                if r.app.gone(dlg, 2):
                    break
                self.dismiss_messages(within=1.0)
            else:
                r.check(False, "the settings dialog cannot be closed at all: the program is ended and started again")
                self.restart()
                return
        # A new order now asks for service and pickup location, as at every start with a
        # catalogue.
        self.d.key("ctrl+n")
        self.service_dialog(timeout=8)
        r.title_is(MAIN_NEW, timeout=5)

    def restart(self):
        """Ends the program by its pid and starts it again. The details typed at the first
        start were not written yet (that happens at a normal close): enter them once more."""
        self.r.end_program()
        self.r.start_program()
        try:
            dlg = self.r.app.window(name_is="Vul uw gegevens in", timeout=10)
        except RoadError:
            dlg = None
        if dlg is not None:
            self.pick(self.combo(dlg, 0), "Mevr.")
            boxes = self.fields(dlg)
            for label, typed, _ in CUSTOMER:
                self.r.click(boxes[label])
                self.d.type(typed)
            self.r.press(dlg, "Toepassen")
            self.r.app.gone(dlg, 5)
        self.service_dialog(timeout=20)
        self.r.title_is(MAIN_NEW, timeout=10)

    # --- step 3 ------------------------------------------------------------------------------

    def photos(self):
        r = self.r
        main = self.main()
        r.title_is(MAIN_NEW, timeout=3)
        # Enter in the main window presses its default button, Toevoegen.
        self.d.key("Return")
        if not self.file_dialog_open(3):
            r.check(False, "Enter in the main window does not press Toevoegen")
            self.r.click(a11y.need(main, "button", name_is="Toevoegen"))
        self.file_dialog_type(" ".join(f'"{p}"' for p in r.photos[:2]))
        wait_for("two rows", lambda: len(self.rows()[1]) == 2, timeout=15)
        self.dismiss_messages(within=0.5)
        # A drop from a file manager: one photo and a text file, which is passed over.
        view = self.list_view()
        x, y = a11y.center(view)
        xid = self.r.xwin_for_prefix("Kiekjesbode - ")[0].id
        action = self.d.drop_files(xid, x, y, [r.photos[2], r.not_a_photo])
        r.check(action is not None, "the window refused the drop")
        try:
            wait_for("three rows", lambda: len(self.rows()[1]) == 3, timeout=15)
        except RoadError as e:
            r.check(False, f"the dropped photo did not arrive: {e}")
        # What was not a photo is named, once.
        msgs = self.dismiss_messages(within=1.5)
        r.check(len(msgs) == 1 and os.path.basename(r.not_a_photo) in msgs[0],
                f"the drop should name the file that is no photo in one message: {msgs}")
        headers, rows = self.rows()
        r.equal(headers, COLUMNS, "order list columns")
        stems = [os.path.splitext(os.path.basename(p))[0] for p in r.photos]
        r.equal([row[0] for row in rows], stems[:len(rows)], "Naam column")
        default = r.catalogue["defaultFormat"]
        price = self.unit_price(default, len(rows))
        for row in rows:
            r.equal(row[1:5], ["1", default, "Glans", "Kleur"], f"row {row[0]}")
            r.check(row[5] in QUALITY[:5], f"quality of {row[0]}: {row[5]!r}")
            r.equal(norm(row[6]), f"{price:.2f}".replace(".", ","), f"Prijs of {row[0]}")
        if len(rows) == 3:
            r.check(QUALITY.index(rows[1][5]) > QUALITY.index(rows[0][5]),
                    f"the 640x480 photo rates {rows[1][5]!r}, the 1800x1200 one {rows[0][5]!r}")
        status = self.status_texts()
        r.check(f"Orderwaarde: {money(price * len(rows))}" in status, f"status bar: {status}")
        r.check("Voltooid" in status, f"status bar: {status}")

    def unit_price(self, fmt, prints):
        for f in self.r.catalogue["formats"]:
            if f["name"] == fmt:
                p = None
                for tier in f["tiers"]:
                    if prints >= tier["from"]:
                        p = float(tier["price"].replace(",", "."))
                return p
        return None

    # --- step 4 ------------------------------------------------------------------------------

    def row_at(self, i):
        return a11y.cell(self.list_view(), i, 0)

    def snapshot(self):
        return self.rows()[1]

    def editor(self):
        main = self.main()
        return {
            "Aantal": a11y.need(main, None, name_is="Aantal",
                                pred=lambda a: a11y.role_of(a) in (a11y.ROLE["text"], a11y.ROLE["spin"])),
            # Service, Afhaallocatie, then the editor's Formaat.
            "Formaat": self.combo(main, 2),
        }

    def set_count(self, n):
        box = self.editor()["Aantal"]
        self.r.click(box)
        self.d.key("ctrl+a")
        self.d.type(str(n))
        self.d.key("Tab")
        time.sleep(0.3)

    def choose(self, name):
        self.r.click(a11y.need(self.main(), "radio", name_is=name))
        time.sleep(0.3)

    def selection(self):
        r = self.r
        rows = self.snapshot()
        if len(rows) != 3:
            raise RoadError(f"three rows expected, found {len(rows)}")
        # Rows that differ: the second has 2 prints, the third sepia.
        self.r.click(self.row_at(1))
        self.set_count(2)
        self.r.click(self.row_at(2))
        self.choose("Bruintoon")
        r.expect(lambda: [row[1] for row in self.snapshot()], ["1", "2", "1"],
                 "counts after editing the second row alone")
        r.expect(lambda: [row[4] for row in self.snapshot()], ["Kleur", "Kleur", "Sepia"],
                 "finish after editing the third row alone")
        r.expect(self.main_title, MAIN_NEW + "*", "title of the modified order")
        # Saved, so any change shows.
        self.d.key("ctrl+s")
        self.file_dialog_type(os.path.join(self.folder, "eerste.obn"))
        self.dismiss_messages(within=0.5)
        r.title_is("Kiekjesbode - eerste", timeout=5)
        before = self.snapshot()
        view = self.list_view()

        def look(what, expect_sel=None):
            time.sleep(0.4)  # a change would show by now
            nonlocal before
            now = self.snapshot()
            if not r.check(now == before, f"{what} changed rows: {now} (was {before})"):
                before = now  # judge the next move on its own
            t = self.main_title()
            r.check(t == "Kiekjesbode - eerste", f"{what} marked the order modified: title {t!r}")
            if expect_sel is not None:
                r.expect(lambda: a11y.selected_rows(view), expect_sel, f"selection after {what}")

        self.r.click(self.row_at(0))
        look("click on row 1", [0])
        self.r.click(self.row_at(2), modifiers=("ctrl",))
        look("Ctrl+click on row 3", [0, 2])
        self.r.click(self.row_at(1), modifiers=("shift",))
        look("Shift+click on row 2")
        self.r.click(self.row_at(0))
        self.d.key("Down")
        look("Down", [1])
        self.d.key("Down", "Up")
        look("Down, Up", [1])
        self.d.key("shift+Down")
        look("Shift+Down", [1, 2])
        self.d.key("shift+Up", "shift+Up")
        look("Shift+Up twice", [0, 1])
        self.d.key("ctrl+a")
        look("Ctrl+A", [0, 1, 2])
        # Delete in the list deletes the selection through the same question as Verwijderen.
        self.r.click(self.row_at(2))
        self.d.key("Delete")
        box = r.no_message(2)
        if r.check(box is not None, "Delete in the order list asks nothing"):
            text = norm("\n".join(a11y.text(l) for l in a11y.find_all(box, "label")))
            r.equal(text, "Weet u zeker dat u 1 item(s) wilt verwijderen?", "question of Delete")
            r.answer(box, "Nee")
        look("Delete answered Nee")
        self.r.click(self.row_at(0))
        self.d.key("ctrl+a")
        # Edits in the side panel apply to every selected row.
        fmt = "13 x 18"
        self.set_count(4)
        self.pick(self.editor()["Formaat"], fmt)
        wait_for("the progress window to go", lambda: not any(
            a11y.name(w) not in ("",) and a11y.role_of(w) == a11y.ROLE["dialog"] for w in self.r.app.windows()),
            timeout=15)
        self.dismiss_messages(within=0.5)
        self.choose("Mat")
        self.choose("Zwart/Wit")
        unit = self.unit_price(fmt, 12)
        r.expect(lambda: {row[4] for row in self.snapshot()}, {"Z/W"}, "finish of the selection")
        rows = self.snapshot()
        for row in rows:
            r.equal(row[1:5] + [norm(row[6])], ["4", fmt, "Mat", "Z/W", f"{4 * unit:.2f}".replace(".", ",")],
                    f"row {row[0]} after editing the selection")
        r.expect(lambda: f"Orderwaarde: {money(12 * unit)}" in self.status_texts(), True,
                 f"Orderwaarde {money(12 * unit)} in the status bar after the edits")
        r.expect(self.main_title, "Kiekjesbode - eerste*", "title of the edited order")
        self.rows_saved = None

    # --- step 5 ------------------------------------------------------------------------------

    def save_close_open(self):
        r = self.r
        target = os.path.join(self.folder, "tweede.obn")
        self.d.key("shift+ctrl+s")
        self.file_dialog_type(target)
        self.dismiss_messages(within=0.5)
        r.title_is("Kiekjesbode - tweede", timeout=5)
        saved_rows = self.snapshot()
        # A change, then the file cannot be written any more.
        self.r.click(self.row_at(0))
        self.d.key("ctrl+a")
        self.choose("Kleur")
        changed = self.snapshot()
        r.expect(self.main_title, "Kiekjesbode - tweede*", "title of the changed order")
        aside = target + ".bewaard"
        os.rename(target, aside)
        os.mkdir(target)
        self.d.key("ctrl+q")
        if r.no_message(3) is None:
            r.check(False, "Ctrl+Q does not quit")
            self.d.key("alt+F4")
        box, text = r.message()
        r.equal(norm(text), "Wilt u de wijzigingen opslaan?", "question when closing a changed order")
        r.answer(box, "Ja")
        texts = []
        for _ in range(3):
            if self.r.prog.poll() is not None:
                break
            texts += self.dismiss_messages(within=1.5)
        alive = self.r.prog.poll() is None
        r.check(alive, f"the program closed although the save failed (messages {texts}); the changes are lost")
        r.check(bool(texts), "no message about the failed save")
        if alive:
            r.equal(self.snapshot(), changed, "rows after the failed save")
            r.check(self.main_title() == "Kiekjesbode - tweede*",
                    f"order after the failed save titled {self.main_title()!r}")
        os.rmdir(target)
        os.rename(aside, target)
        expect = saved_rows
        if alive:
            self.d.key("alt+F4")
            box, text = r.message()
            r.equal(norm(text), "Wilt u de wijzigingen opslaan?", "question when closing again")
            r.answer(box, "Ja")
            try:
                wait_for("the program to end", lambda: self.r.prog.poll() is not None, timeout=10)
                expect = changed
            except RoadError:
                r.check(False, f"the program stays open after saving: {self.dismiss_messages(within=1)}")
        self.r.end_program()
        # Start-up wrote the lab's address from the system-wide file into the user's settings.
        conf = os.path.join(self.r.env["XDG_CONFIG_HOME"], "Lichtvonk Nu", "Kiekjesbode.conf")
        stored = open(conf, encoding="utf-8").read() if os.path.exists(conf) else ""
        r.check("Host=127.0.0.1" in stored.splitlines() and f"Port={self.r.lab_port}" in stored.splitlines(),
                f"the user's settings do not hold the lab's address from kiekjesbode.conf: {stored[:200]!r}")
        # Start again: the details are known, the new order asks for service and location.
        self.r.start_program()
        try:
            self.service_dialog(timeout=20)
        except RoadError as e:
            r.check(False, f"no service question at the new start: {e}")
        r.title_is(MAIN_NEW, timeout=10)
        self.d.key("ctrl+o")
        self.file_dialog_type(target)
        msgs = self.dismiss_messages(within=1.0)
        r.check(not msgs, f"messages while opening: {msgs}")
        r.title_is("Kiekjesbode - tweede", timeout=8)
        r.equal(self.snapshot(), expect, "rows after opening the saved order")

    # --- step 6 ------------------------------------------------------------------------------

    def send(self):
        r = self.r
        # Four formats, so the lab's calculation has lines enough to test its dialog's size;
        # the fourth row is the first photo once more, dropped again.
        view = self.list_view()
        x, y = a11y.center(view)
        self.d.drop_files(self.r.xwin_for_prefix("Kiekjesbode - ")[0].id, x, y, [r.photos[0]])
        wait_for("a fourth row", lambda: len(self.snapshot()) == 4, timeout=15)
        for row, fmt in ((0, "10 x 15"), (1, "9 x 13"), (3, "15 x 20")):
            self.r.click(self.row_at(row))
            self.pick(self.editor()["Formaat"], fmt)
            wait_for("the format change to end", lambda: self.snapshot()[row][2] == fmt, timeout=10)
            self.dismiss_messages(within=0.3)
        rows = self.snapshot()
        prints = sum(int(row[1]) for row in rows)
        first = self.send_once(prints, approve="Enter")
        self.send_once(prints, approve=None)
        third = self.send_once(prints, approve="Enter")
        r.check(first and third and first != third, f"order numbers {first} and {third}")
        self.orders = [n for n in (first, third) if n]

    def send_once(self, prints, approve):
        r = self.r
        self.r.click(a11y.need(self.main(), "button", name_is="Verzenden"))
        dlg = r.window("Verzenden", role="dialog")
        names = [a11y.name(l) for l in a11y.find_all(dlg, "label")]
        r.check(str(prints) in names, f"the send dialog's count of prints {prints} has no label of its own: {names}")
        r.press(dlg, "Start")
        conf = r.window("Bevestig uw naam-/adres-gegevens", role="dialog")
        names = [norm(a11y.name(l)) for l in a11y.find_all(conf, "label")]
        r.check("Mevr. Eva de Wit" in names, f"the name line is not read as itself: {names}")
        r.check(any(n.startswith("Dorpsstraat 3") for n in names), f"the address is not read as itself: {names}")
        r.press(conf, "Oké")
        calc = r.window("Bevestigen...", role="dialog", timeout=30)
        akkoord = a11y.need(calc, "button", name_is="Akkoord")
        table = a11y.find(calc, "table") or a11y.find(calc, "tree_table")
        if r.check(table is not None, "the calculation shows no table"):
            _, lines = a11y.table_rows(table)
            names = [row[0] for row in lines]
            r.check("Totaal" in names, f"calculation without Totaal: {lines}")
            if "Totaal" in names:
                tx, ty, tw, th = a11y.extents(table)
                cx, cy, cw, ch = a11y.extents(a11y.cell(table, names.index("Totaal"), 0))
                r.check(cy >= ty and cy + ch <= ty + th,
                        "Totaal lies outside the visible part of the calculation")
        f = a11y.focused(calc)
        r.check(f is not None and a11y.name(f) == "Akkoord",
                f"the calculation opens with the focus on {a11y.name(f) if f else None!r}, not on Akkoord")
        number = None
        if approve == "Enter":
            self.d.key("Return")
            if not r.app.gone(calc, 3):
                self.r.click(akkoord)
            try:
                box, text = r.message(timeout=20)
            except RoadError:
                r.check(False, "no final message after approving the calculation with Enter")
                self.leave_send_dialog(dlg)
                return None
            t = norm(text)
            m = re.search(r"Ordernummer: (\d+)", t)
            r.check(m is not None and t.startswith("Uw order is geplaatst op "),
                    f"final message: {t!r}")
            r.check(re.search(r"U kunt de foto's (voor of )?op \d{1,2}-\d{1,2}-\d{4}", t) is not None,
                    f"final message without a ready date: {t!r}")
            number = int(m.group(1)) if m else None
            r.answer(box, "OK")
            r.check(r.app.gone(dlg, 8), "the send dialog stays open after the final message")
        else:
            self.r.press(calc, "Annuleren")
            r.check(r.app.gone(calc, 3), "the calculation dialog stays open after Annuleren")
            msgs = self.dismiss_messages(within=1.5)
            r.check(not msgs, f"messages after declining: {msgs}")
            start = a11y.need(dlg, "button", name_is="Start")
            wait_for("Start to be enabled again", lambda: a11y.enabled(start), timeout=10)
            self.leave_send_dialog(dlg)
        return number

    def leave_send_dialog(self, dlg):
        if a11y.showing(dlg):
            self.r.press(dlg, "Annuleren")
            self.dismiss_messages(within=1.0, answer="Ja")
            self.r.app.gone(dlg, 8)

    # --- step 7 ------------------------------------------------------------------------------

    def lab_orders(self):
        r = self.r
        if len(self.orders) != 2:
            r.check(False, f"two approved orders expected from the sending, the program reported {self.orders}")
        if not self.orders:
            raise RoadError("no approved order to look for")
        out = subprocess.run([r.lab_bin, "orders", "--config", r.lab_conf], capture_output=True, text=True,
                             timeout=30)
        r.check(out.returncode == 0, f"kiekjesbode-lab orders: {out.stderr}")
        listed = {}
        for line in out.stdout.splitlines()[1:]:
            parts = line.split()
            if parts and parts[0].isdigit():
                listed[int(parts[0])] = line
        want = {hashlib.sha256(open(p, "rb").read()).hexdigest() for p in r.photos}
        for n in self.orders:
            line = listed.get(n)
            r.check(line is not None and "compleet" in line, f"order {n} in the lab's listing: {line!r}")
            folder = os.path.join(r.lab_spool, "orders", str(n))
            got = set()
            if os.path.isdir(folder):
                for f in os.listdir(folder):
                    if f.isdigit():
                        got.add(hashlib.sha256(open(os.path.join(folder, f), "rb").read()).hexdigest())
            r.equal(got == want, True, f"photos of order {n} byte-identical to the originals")
        others = [line for n, line in listed.items() if n not in self.orders and "compleet" in line]
        r.check(not others, f"the lab holds more complete orders than were approved: {others}")
