#!/usr/bin/env python3
"""The whole program as a user runs it: the built chenglan executable under the test display against
the stand-in services, driven by pointer and keyboard (xdotool) at the layouts' positions, and
watched only from outside: the services' request log, the display's windows, the files in the
program's home and what the screen shows.

One scripted session, step by step; a failed step ends the session with a message naming it, and
leaves screenshots of the program's windows, the request log and the program's output in the
artefacts folder, whose path it prints.

Usage: session_test.py --program BINARY --services SCRIPT --resources DIR --skin-library FILE
                       --artefacts DIR
Exits 0 when every step passed, 1 when one failed, 77 (skipped) without an X display.
"""

import argparse
import importlib.util
import os
import shutil
import sys
import tempfile
import time
import traceback
import xml.etree.ElementTree as ElementTree

# The helpers beside this script are imported from the source tree, which a test leaves as it is.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import program_run  # noqa: E402
import xdesktop  # noqa: E402
from program_screen import WINDOW_WAIT, ProgramScreen, Skin, StepFailed, check  # noqa: E402
from ui_places import Layout, at, centre, inside  # noqa: E402
from xdesktop import click, wait_for  # noqa: E402

SKIPPED = 77

# Points of the windows' client areas that no unit covers, where a window shows its own background.
MAIN_WINDOW_POINT = (400, 462)
HELP_WINDOW_POINT = (10, 300)
SAMPLE_LINKS_WINDOW_POINT = (30, 36)

# A generous wait: the sanitizer build runs the same session several times slower.
REQUEST_WAIT = 30


def load_services_module(path):
    """The stand-in services' script as a module, for the page colours and the password's mark that
    it writes: the session compares with them, never with copies of its own."""
    spec = importlib.util.spec_from_file_location("standin_services", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def file_bytes(path):
    with open(path, "rb") as file:
        return file.read()


def playlist_addresses(path):
    """The sample playlist's categories in order, each as its entries' addresses in order."""
    root = ElementTree.parse(path).getroot()
    return [[entry.get("Url") for entry in category.iter("mms")] for category in root.iter("Nodes")]


class Session:
    def __init__(self, options, folder):
        self.options = options
        self.folder = folder
        self.desktop = xdesktop.Desktop()
        self.services = None
        self.program = None
        self.screen = None
        self.step = "starting"
        self.cool_black = Skin(os.path.join(options.resources, "skins", "cool-black.lsk"))   # slot 4
        self.classic_blue = Skin(os.path.join(options.resources, "skins", "classic-blue.lsk"))  # slot 3
        self.playlist = playlist_addresses(os.path.join(options.resources, "KXN.xml"))
        self.standin = load_services_module(options.services)
        self.page_colours = {kind: int(colour[1:], 16) for kind, colour in self.standin.BACKGROUNDS.items()}
        ui = os.path.join(options.resources, "ui")
        self.login = Layout(os.path.join(ui, "LoginWindow.ui"))
        self.register = Layout(os.path.join(ui, "RegisterWindow.ui"))
        self.main = Layout(os.path.join(ui, "MainWindow.ui"))
        self.help = Layout(os.path.join(ui, "HelpWindow.ui"))
        self.links = Layout(os.path.join(ui, "SampleLinksWindow.ui"))
        self.home = program_run.make_home(os.path.join(folder, "home"))
        self.account = "e2e user&1"
        self.password = "e2e-pass word"
        self.wrong_password = "e2e-wrong-one"
        self.login_window = None
        self.main_window = None
        self.skin_inode = None

    # ---- what the session looks at -------------------------------------------------------------

    def log(self):
        return self.services.lines()

    def wait_requests(self, service, path, count, what):
        found = wait_for(lambda: len(program_run.requests(self.log(), service, path)) >= count, REQUEST_WAIT)
        check(found, f"{what}: {service} {path} was requested "
                     f"{len(program_run.requests(self.log(), service, path))} times, expected {count}")
        return program_run.requests(self.log(), service, path)

    def wait_played(self, address, what):
        """Waits for the parse page to report that it was loaded with the address in its fragment."""
        expected = "#!url=" + address
        reported = wait_for(lambda: [r for r in program_run.requests(self.log(), "parse", "/report")
                                     if r.get("hash") == expected], REQUEST_WAIT)
        check(reported, f"{what}: the parse page did not report {expected!r}; it reported "
                       f"{[r.get('hash') for r in program_run.requests(self.log(), 'parse', '/report')]}")

    def skin_file(self):
        path = os.path.join(self.home["XDG_RUNTIME_DIR"], "1.lsk")
        try:
            with open(path, "rb") as skin:
                return skin.read(), os.stat(path).st_ino
        except FileNotFoundError:
            return None, None

    def wait_skin_file(self, skin, what, rewritten):
        def written():
            data, inode = self.skin_file()
            return data == skin.data and (not rewritten or inode != self.skin_inode)

        check(wait_for(written, WINDOW_WAIT), f"{what}: the temporary skin file is not {skin.name}"
              + (" written anew" if rewritten else ""))
        self.skin_inode = self.skin_file()[1]

    def popup_menu(self):
        """Right-clicks in the player view until the program's menu shows (the menu is hooked once
        the view's page has loaded)."""
        def popped():
            click(*self.screen.screen_point(self.main_window, centre(self.main["PlayerView"])), button=3)
            return wait_for(lambda: self.screen.windows(kind="popup_menu"), 3)

        menu = wait_for(popped, WINDOW_WAIT, 0.5)
        check(menu, "a right-click in the player view popped up no menu")
        return menu[0].window

    def wait_menu_closed(self):
        check(wait_for(lambda: not self.screen.windows(kind="popup_menu"), 10),
              "the menu stayed open after its item was chosen")

    # ---- the session, step by step -------------------------------------------------------------

    def run(self):
        steps = [
            ("the login window opens in the cool-black skin and requests its advert", self.opens),
            ("registering an account through the dialog", self.registers),
            ("a wrong password", self.refused),
            ("the right password opens the main window", self.logs_in),
            ("the sample playlist fills the tree", self.tree_filled),
            ("choosing an entry, then another", self.plays_entries),
            ("a typed address", self.plays_typed_address),
            ("the menu-page button", self.shows_menu_page),
            ("the menu's update notice", self.update_notice),
            ("the menu's usage notes", self.usage_notes),
            ("the menu's skins, classic blue then cool black", self.switches_skins),
            ("the sample-links dialog", self.sample_links),
            ("a press on the announcement", self.announcement),
            ("closing the main window ends the program", self.closes),
        ]
        for name, step in steps:
            self.step = name
            started = time.monotonic()
            step()
            print(f"-- {name}: {time.monotonic() - started:.1f} s", flush=True)

    def opens(self):
        self.services = program_run.Services(self.options.services, self.folder)
        environment = program_run.environment_for(self.home, self.services.hosts)
        self.program = program_run.Program(self.options.program, environment, self.folder)
        self.screen = ProgramScreen(self.desktop, self.program.pid)
        self.login_window = self.screen.wait_window(self.login.title)
        self.screen.free_place(self.login_window)
        check(self.screen.place_of(self.login_window)[2:] == (self.login.client_width, self.login.client_height),
              f"the login window's client area is {self.screen.place_of(self.login_window)[2:]}")
        self.wait_requests("menu", "/WangYe_cn.asp", 1, "the advert page")
        check(program_run.requests(self.log(), "menu", "/WangYe_cn.asp")[0] == {"id": "6271"},
              f"the advert page's address: {self.log()}")
        library = os.path.join(self.home["XDG_DATA_HOME"], "chenglan", "lumdra.dll")
        check(os.path.exists(library) and file_bytes(library) == file_bytes(self.options.skin_library),
              "the skin library was not installed in the data folder")
        self.wait_skin_file(self.cool_black, "the login window's skin", rewritten=False)
        self.screen.wait_colour(self.login_window, inside(self.login["AccountEdit"]), self.cool_black.entry,
                                "the account box in the cool-black skin")

    def registers(self):
        before = len(program_run.requests(self.log(), "main", "/yonghu.php"))
        click(*self.screen.screen_point(self.login_window, centre(self.login["RegisterButton"])))
        dialog = self.screen.wait_window(self.register.title)
        self.screen.free_place(dialog)
        self.screen.type_into(dialog, self.register["RegAccountEdit"], self.account)
        self.screen.type_into(dialog, self.register["RegPasswordEdit"], self.password)
        self.screen.type_into(dialog, self.register["RegQqEdit"], "12345")
        click(*self.screen.screen_point(dialog, centre(self.register["ConfirmButton"])))
        sent = self.wait_requests("main", "/yonghu.php", before + 1, "the registration request")[before:]
        expected = {"act": "reg", "yonghuming": self.account, "mima": self.standin.PASSWORD_MARK, "qq": "12345"}
        check(sent == [expected], f"the registration request: {sent}")
        self.screen.wait_toast_shown_and_gone("the registration's outcome")
        check(wait_for(lambda: not self.desktop.exists(dialog), WINDOW_WAIT), "the registration dialog stayed")
        check(self.desktop.exists(self.login_window), "the login window closed")

    def refused(self):
        before = len(program_run.requests(self.log(), "main", "/yonghu.php"))
        self.screen.type_into(self.login_window, self.login["AccountEdit"], self.account)
        self.screen.type_into(self.login_window, self.login["PasswordEdit"], self.wrong_password)
        click(*self.screen.screen_point(self.login_window, centre(self.login["LoginButton"])))
        sent = self.wait_requests("main", "/yonghu.php", before + 1, "the login request")[before:]
        check(sent == [{"act": "login", "yonghuming": self.account, "mima": self.standin.PASSWORD_MARK}],
              f"the login request: {sent}")
        self.screen.wait_toast_shown_and_gone("the refused login")
        check(self.desktop.exists(self.login_window), "the login window closed after a refused login")
        check(not [w for w in self.screen.windows(self.main.title)
                   if w.window != self.login_window], "a main window opened after a refused login")

    def logs_in(self):
        before = len(program_run.requests(self.log(), "main", "/yonghu.php"))
        self.screen.type_into(self.login_window, self.login["PasswordEdit"], self.password, replace=True)
        click(*self.screen.screen_point(self.login_window, centre(self.login["LoginButton"])))
        sent = self.wait_requests("main", "/yonghu.php", before + 1, "the login request")[before:]
        check(sent == [{"act": "login", "yonghuming": self.account, "mima": self.standin.PASSWORD_MARK}],
              f"the login request: {sent}")
        self.main_window = self.screen.wait_window(self.main.title, other_than=(self.login_window,))
        check(wait_for(lambda: not self.desktop.exists(self.login_window), WINDOW_WAIT),
              "the login window stayed open")
        check(not self.screen.toasts(), "an accepted login showed a toast")
        self.screen.free_place(self.main_window)
        check(self.screen.place_of(self.main_window)[2:] == (self.main.client_width, self.main.client_height),
              f"the main window's client area is {self.screen.place_of(self.main_window)[2:]}")
        self.wait_requests("video", "/1.html", 1, "the statistics page")
        self.wait_requests("main", "/", 1, "the home page")
        self.screen.wait_colour(self.main_window, at(self.main["PlayerView"], 5, 5), self.page_colours["home"],
                                "the home page in the player view")
        # The main window's two browser views share one web process, and the login window's has gone.
        def web_processes():
            return [p for p in program_run.descendants(self.program.pid) if p[1] == "WebKitWebProces"]

        check(wait_for(lambda: len(web_processes()) == 1, WINDOW_WAIT),
              f"the main window's browser views run in {len(web_processes())} web processes")

    def tree_filled(self):
        for bar in (self.main["EntryProgressBar"], self.main["CategoryProgressBar"]):
            full = wait_for(lambda: self.screen.bar_full(self.main_window, bar, self.main.client_width,
                                                         self.cool_black), WINDOW_WAIT)
            check(full, f"{bar.name} did not reach its end value")

    def plays_entries(self):
        # The first category's first entry: a click on the first row gives the tree the keyboard
        # (a category changes nothing), which opens the category and goes down to its first entry.
        before = len(program_run.requests(self.log(), "parse", "/okapi.php"))
        click(*self.screen.screen_point(self.main_window, at(self.main["CatalogueTree"], 40, 10)))
        self.screen.keys(self.main_window, "shift+Right", "Down", "Return")
        self.wait_played(self.playlist[0][0], "the first entry")
        # The last category's last entry: to the last row, open it, down to its end.
        self.screen.keys(self.main_window, "End", "shift+Right", *["Down"] * len(self.playlist[-1]), "Return")
        self.wait_played(self.playlist[-1][-1], "the last entry")
        check(len(program_run.requests(self.log(), "parse", "/okapi.php")) == before + 2,
              f"the parse page was not loaded once for each entry: {self.log()}")
        self.screen.wait_colour(self.main_window, at(self.main["PlayerView"], 5, 5), self.page_colours["parse"],
                                "the parse page in the player view")

    def plays_typed_address(self):
        address = ("magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567"
                   "&dn=e2e_a_film_whose_long_name_has_no_spaces#part")
        self.screen.type_into(self.main_window, self.main["AddressEdit"], address)
        click(*self.screen.screen_point(self.main_window, centre(self.main["PlayButton"])))
        self.wait_played(address, "the typed address")
        # The parse page fits the view: its clip is scaled into it and the long address wraps, so
        # the page's margins along the view's bottom and right edges show the page's colour alone.
        view = self.main["PlayerView"]
        x, y = self.screen.screen_point(self.main_window, (view.left, view.top))
        margins = {"bottom": (x, y + view.height - 12, view.width, 12),
                   "right": (x + view.width - 12, y, 12, view.height)}

        def colours(place):
            picture = self.desktop.picture(*place)
            return {picture.pixel(i, j) for j in range(picture.height) for i in range(picture.width)}

        parse = self.page_colours["parse"]
        fits = wait_for(lambda: all(colours(place) == {parse} for place in margins.values()), WINDOW_WAIT)
        check(fits, "the parse page does not fit the player view: " + ", ".join(
            f"its {edge} margin shows {sorted('#%06x' % c for c in colours(place))[:4]}"
            for edge, place in margins.items()))

    def shows_menu_page(self):
        click(*self.screen.screen_point(self.main_window, centre(self.main["MenuPageButton"])))
        pages = self.wait_requests("menu", "/WangYe_cn.asp", 2, "the menu page")
        check(pages[1] == {"id": "5743"}, f"the menu page's address: {pages}")
        self.screen.wait_colour(self.main_window, at(self.main["PlayerView"], 5, 5), self.page_colours["menu"],
                                "the menu page in the player view")

    def update_notice(self):
        self.popup_menu()
        before = len(self.log())
        self.screen.keys(None, "Down", "Return")
        self.wait_menu_closed()
        self.screen.wait_toast_shown_and_gone("the update notice")
        check(self.log()[before:] == [], f"the update check sent requests: {self.log()[before:]}")

    def usage_notes(self):
        self.popup_menu()
        self.screen.keys(None, "Up", "Return")
        self.wait_menu_closed()
        dialog = self.screen.wait_window(self.help.title)
        self.screen.free_place(dialog)
        self.screen.wait_colour(dialog, HELP_WINDOW_POINT, self.cool_black.window, "the usage notes' window")
        self.desktop.send_delete(dialog)
        check(wait_for(lambda: not self.desktop.exists(dialog), WINDOW_WAIT), "the usage notes did not close")

    def switches_skins(self):
        for skin, keys in ((self.classic_blue, ("Down", "Down", "Right", "Return")),
                           (self.cool_black, ("Down", "Down", "Right", "Down", "Return"))):
            self.popup_menu()
            self.screen.keys(None, *keys)
            self.wait_menu_closed()
            self.wait_skin_file(skin, f"choosing {skin.name}", rewritten=True)
            # Below the typed address's line, which may reach the box's right end.
            edit = self.main["AddressEdit"]
            self.screen.wait_colour(self.main_window, at(edit, edit.width - 12, edit.height - 4), skin.entry,
                                    f"the address box in {skin.name}")
            self.screen.wait_colour(self.main_window, MAIN_WINDOW_POINT, skin.window,
                                    f"the main window in {skin.name}")

    def sample_links(self):
        click(*self.screen.screen_point(self.main_window, centre(self.main["SampleLinksButton"])))
        dialog = self.screen.wait_window(self.links.title)
        self.screen.free_place(dialog)
        self.screen.wait_colour(dialog, SAMPLE_LINKS_WINDOW_POINT, self.cool_black.window,
                                "the sample-links window")
        self.desktop.send_delete(dialog)
        check(wait_for(lambda: not self.desktop.exists(dialog), WINDOW_WAIT), "the sample links did not close")

    def announcement(self):
        label = self.main["AnnouncementLabel"]
        x, y = self.screen.screen_point(self.main_window, (label.left, label.top))
        before = self.desktop.picture(x, y, label.width, label.height)
        click(*self.screen.screen_point(self.main_window, inside(label, 100)))
        self.wait_requests("video", "/gonggao.txt", 1, "the announcement")
        changed = wait_for(lambda: self.desktop.picture(x, y, label.width, label.height).rgb != before.rgb,
                           WINDOW_WAIT)
        check(changed, "the announcement line did not change")

    def closes(self):
        self.desktop.send_delete(self.main_window)
        code = self.program.wait(WINDOW_WAIT)
        check(code is not None, "the program was still running after its main window closed")
        check(code == 0, f"the program ended with exit code {code}")
        log = self.log()
        check(len(program_run.requests(log, "video", "/1.html")) == 1,
              f"the statistics page was requested {len(program_run.requests(log, 'video', '/1.html'))} times")
        written = "\n".join(log)
        for secret in (self.password, self.wrong_password):
            for form in {secret, secret.replace(" ", "%20"), secret.replace(" ", "+")}:
                check(form not in written, "a password was written to the request log")

    # ---- when a step fails ---------------------------------------------------------------------

    def keep_artefacts(self):
        """Screenshots of each window of the program and of the screen, the request log and what the
        program and the services printed, in a folder of their own; its path."""
        stamp = time.strftime("%Y%m%d-%H%M%S")
        folder = os.path.join(self.options.artefacts, f"session-{stamp}-{os.getpid()}")
        os.makedirs(folder, exist_ok=True)
        (self.screen or ProgramScreen(self.desktop, 0)).save_windows(folder)
        for name in ("requests.log", "services.out", "program.out"):
            path = os.path.join(self.folder, name)
            if os.path.exists(path):
                shutil.copy(path, os.path.join(folder, name))
        return folder

    def end(self):
        if self.program is not None:
            self.program.kill()
        if self.services is not None:
            self.services.stop()
        self.desktop.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--services", required=True)
    parser.add_argument("--resources", required=True)
    parser.add_argument("--skin-library", required=True)
    parser.add_argument("--artefacts", required=True)
    options = parser.parse_args()
    if not xdesktop.display_available():
        print("needs an X display")
        return SKIPPED
    # A folder of the session's own, inside the test run's home when the test command gives one.
    parent = os.environ.get("CHENGLAN_TEST_HOME") or None
    folder = tempfile.mkdtemp(prefix="e2e-session-", dir=parent)
    session = Session(options, folder)
    try:
        session.run()
        print("-- every step passed")
        return 0
    except Exception as error:  # a failed check, or anything the session did not expect
        detail = str(error) if isinstance(error, StepFailed) else traceback.format_exc()
        print(f"FAILED at step \"{session.step}\": {detail}")
        print(f"artefacts: {session.keep_artefacts()}")
        return 1
    finally:
        session.end()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
