"""The program's windows as the screen shows them, for runs that drive it from outside: finding its
windows by title and process, the points of their client areas, the colours shown there against a
skin file's own colours, toasts and menus, typing into edit boxes, and screenshots of every window.
"""

import os
import re
import time

from ui_places import inside
from xdesktop import click, wait_for, xdotool

# Generous waits: the sanitizer build runs the program several times slower.
WINDOW_WAIT = 60
TOAST_WAIT = 30


class StepFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise StepFailed(message)


def skin_colour(skin_text, selector, prop="background-color"):
    """The colour (0xRRGGBB) that the skin's rule with exactly this selector gives the property."""
    rule = re.search(r"\n" + re.escape(selector) + r" \{\n(.*?)\}", skin_text, re.S)
    if not rule:
        raise ValueError(f"no rule {selector!r}")
    value = re.search(r"^    " + re.escape(prop) + r": #([0-9a-f]{6});", rule.group(1), re.M)
    if not value:
        raise ValueError(f"no {prop} in {selector!r}")
    return int(value.group(1), 16)


def nearer(colour, one, other):
    """Whether the colour (0xRRGGBB) is nearer to one than to the other."""
    def distance(a, b):
        return sum((((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) ** 2 for shift in (16, 8, 0))

    return colour is not None and distance(colour, one) < distance(colour, other)


class Skin:
    """A built-in skin file and the colours it gives that a run compares the screen with."""

    def __init__(self, path):
        with open(path, "rb") as skin:
            self.data = skin.read()
        text = self.data.decode("utf-8")
        self.name = os.path.basename(path)
        self.window = skin_colour(text, "window, dialog, messagedialog")
        self.entry = skin_colour(text, "entry")
        self.progress = skin_colour(text, "progressbar progress")
        self.trough = skin_colour(text, "progressbar trough")


class ProgramScreen:
    """The windows of one process on the display."""

    def __init__(self, desktop, pid):
        self.desktop = desktop
        self.pid = pid

    def place_of(self, window):
        """The window's client area on the screen: left, top, width, height."""
        place = self.desktop.geometry(window)
        check(place is not None, f"window 0x{window:x} is gone")
        return place

    def screen_point(self, window, point):
        """A point of a window's client area on the screen: no window manager frames it, so the
        client area's origin is the window's own."""
        x, y, _, _ = self.place_of(window)
        return x + point[0], y + point[1]

    def colour_at(self, window, point):
        x, y = self.screen_point(window, point)
        picture = self.desktop.picture(x, y, 1, 1)
        return picture.pixel(0, 0) if picture else None

    def wait_colour(self, window, point, colour, what):
        seen = []

        def shows():
            seen.append(self.colour_at(window, point))
            return seen[-1] == colour

        check(wait_for(shows, WINDOW_WAIT, 0.1),
              f"{what}: expected #{colour:06x} at {point}, the screen shows "
              f"{'#%06x' % seen[-1] if seen and seen[-1] is not None else 'nothing'}")

    def windows(self, title=None, kind=None):
        return self.desktop.windows_of(self.pid, title, kind)

    def wait_window(self, title, kind="normal", other_than=(), timeout=WINDOW_WAIT):
        """The one mapped window of the process with this title, once it shows."""
        found = wait_for(lambda: [w for w in self.windows(title, kind) if w.window not in other_than], timeout,
                         0.005)
        check(found, f"no {kind} window titled {title!r} of the program appeared; shown: {self.windows()}")
        check(len(found) == 1, f"more than one window titled {title!r}: {found}")
        return found[0].window

    def free_place(self, window):
        """Moves a window of the program out of the corner where every window opens (50, 50), which
        other tests' windows share, to the lower right of the screen, as a person would drag it."""
        if self.desktop.width >= 1600 and self.desktop.height >= 1200:
            place = (self.desktop.width - 950, self.desktop.height - 500)
            self.desktop.move(window, *place)
            wait_for(lambda: self.place_of(window)[:2] == place, 10)
        else:
            self.desktop.raise_(window)

    def toasts(self):
        return self.windows(kind="notification")

    def wait_toast_shown_and_gone(self, what):
        check(wait_for(self.toasts, TOAST_WAIT, 0.02), f"{what}: no toast appeared")
        check(wait_for(lambda: not self.toasts(), TOAST_WAIT), f"{what}: the toast stayed")

    def type_into(self, window, edit, text, replace=False, delay=15):
        """Clicks into an edit box and types, the window holding the keyboard's focus."""
        click(*self.screen_point(window, inside(edit)))
        xdotool("windowfocus", window)
        if replace:
            xdotool("key", "--clearmodifiers", "ctrl+a")
        xdotool("type", "--delay", delay, text)

    def keys(self, window, *names):
        """Presses the keys one after the other; into the window when one is given, otherwise
        wherever the keyboard goes (a menu that has popped up holds it)."""
        if window is not None:
            xdotool("windowfocus", window)
        for name in names:
            xdotool("key", name)
            time.sleep(0.15)

    def bar_full(self, window, bar, client_width, skin):
        """Whether a progress bar shows the progress colour along its whole length, nowhere its
        trough. The theme shades the fill, so each pixel counts as the one of the two colours that it
        is nearer to. The bar may reach past the window's right edge, where it is not shown."""
        x, y = self.screen_point(window, (bar.left, bar.top + bar.height // 2))
        visible = min(bar.width, client_width - bar.left)
        picture = self.desktop.picture(x, y, visible, 1)
        if picture is None:
            return False
        # The trough's border and rounded ends take a few pixels at either end.
        return all(nearer(picture.pixel(i, 0), skin.progress, skin.trough) for i in range(4, visible - 4))

    def save_windows(self, folder):
        """A PNG file of each mapped window of the process, and one of the whole screen."""
        for number, window in enumerate(self.windows()):
            picture = self.desktop.window_picture(window.window)
            if picture is not None:
                kind = window.types[0] if window.types else "window"
                name = re.sub(r"[^\w-]+", "_", window.title or kind).strip("_")
                picture.write_png(os.path.join(folder, f"window-{number}-{name}.png"))
        screen = self.desktop.picture(0, 0, self.desktop.width, self.desktop.height)
        if screen is not None:
            screen.write_png(os.path.join(folder, "screen.png"))
