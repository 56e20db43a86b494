"""The X display as a person at it meets the program: its windows (found by title and by the process
that shows them), their places and sizes, what the screen shows there, and the pointer and keyboard
driven through xdotool. Only libX11 (through ctypes) and the xdotool command; nothing of the program.
"""

import ctypes
import ctypes.util
import os
import struct
import subprocess
import time
import zlib

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")

Window = ctypes.c_ulong
Atom = ctypes.c_ulong


class _WindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
        ("root", Window), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
        ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
        ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
        ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p),
    ]


class _Image(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
        ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong), ("obdata", ctypes.c_void_p),
        ("create_image", ctypes.c_void_p),
        ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)),
    ]


class _ClientMessage(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
        ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
    ]


class _Event(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


_ErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)

_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XDefaultRootWindow.restype = Window
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
_x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XInternAtom.restype = Atom
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                            ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
_x11.XGetWindowProperty.argtypes = [
    ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int, Atom,
    ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
_x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(_WindowAttributes)]
_x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, Window, Window, ctypes.c_int, ctypes.c_int,
                                       ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                       ctypes.POINTER(Window)]
_x11.XGetImage.restype = ctypes.POINTER(_Image)
_x11.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                           ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x11.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_Event)]
_x11.XMoveWindow.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int]
_x11.XRaiseWindow.argtypes = [ctypes.c_void_p, Window]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XSetErrorHandler.argtypes = [_ErrorHandler]

_AnyPropertyType = 0
_IsViewable = 2
_ZPixmap = 2
_ClientMessageType = 33


class Shown:
    """One top-level window as the X server has it: id, title, process, type, place and size."""

    def __init__(self, window, title, pid, types, x, y, width, height, viewable):
        self.window = window
        self.title = title
        self.pid = pid
        self.types = types
        self.x, self.y, self.width, self.height = x, y, width, height
        self.viewable = viewable

    def __repr__(self):
        return (f"<0x{self.window:x} '{self.title}' pid {self.pid} {','.join(self.types) or '-'} "
                f"{self.width}x{self.height}+{self.x}+{self.y}{'' if self.viewable else ' unmapped'}>")


class Picture:
    """Pixels taken off the screen, as (r, g, b) rows."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        """The colour at the point as 0xRRGGBB; None outside."""
        if not (0 <= x < self.width and 0 <= y < self.height):
            return None
        at = (y * self.width + x) * 3
        return (self.rgb[at] << 16) | (self.rgb[at + 1] << 8) | self.rgb[at + 2]

    def write_png(self, path):
        """Saves the picture as a PNG file."""
        raw = b"".join(b"\0" + self.rgb[row * self.width * 3:(row + 1) * self.width * 3]
                       for row in range(self.height))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 6))
                      + chunk(b"IEND", b""))


class Desktop:
    """A connection to the display named by DISPLAY."""

    def __init__(self):
        self._display = _x11.XOpenDisplay(None)
        if not self._display:
            raise RuntimeError("no X display")
        # Other programs' windows come and go while they are looked at; a window gone between the
        # listing and the look is simply not the one sought.
        self._ignore_errors = _ErrorHandler(lambda display, error: 0)
        _x11.XSetErrorHandler(self._ignore_errors)
        self.root = _x11.XDefaultRootWindow(self._display)
        screen = _x11.XDefaultScreen(self._display)
        self.width = _x11.XDisplayWidth(self._display, screen)
        self.height = _x11.XDisplayHeight(self._display, screen)
        self._atoms = {}

    def close(self):
        _x11.XCloseDisplay(self._display)

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = _x11.XInternAtom(self._display, name.encode(), False)
        return self._atoms[name]

    def _property(self, window, name, kind=_AnyPropertyType):
        actual, format_, count, after = Atom(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if _x11.XGetWindowProperty(self._display, window, self.atom(name), 0, 4096, False, kind,
                                   ctypes.byref(actual), ctypes.byref(format_), ctypes.byref(count),
                                   ctypes.byref(after), ctypes.byref(data)) != 0 or not data.value:
            return None, None
        try:
            if format_.value == 8:
                return 8, ctypes.string_at(data.value, count.value)
            if format_.value == 32:  # 32-bit items are longs on the client side
                return 32, list((ctypes.c_ulong * count.value).from_address(data.value))
            return None, None
        finally:
            _x11.XFree(data)

    def _atom_name(self, atom):
        _x11.XGetAtomName.restype = ctypes.c_void_p
        _x11.XGetAtomName.argtypes = [ctypes.c_void_p, Atom]
        pointer = _x11.XGetAtomName(self._display, atom)
        if not pointer:
            return ""
        try:
            return ctypes.string_at(pointer).decode()
        finally:
            _x11.XFree(pointer)

    def top_windows(self):
        """Every top-level window, bottom first."""
        root, parent = Window(), Window()
        children = ctypes.POINTER(Window)()
        count = ctypes.c_uint()
        if not _x11.XQueryTree(self._display, self.root, ctypes.byref(root), ctypes.byref(parent),
                               ctypes.byref(children), ctypes.byref(count)):
            return []
        try:
            ids = [children[i] for i in range(count.value)]
        finally:
            if children:
                _x11.XFree(children)
        shown = []
        for window in ids:
            attributes = _WindowAttributes()
            if not _x11.XGetWindowAttributes(self._display, window, ctypes.byref(attributes)):
                continue
            _, title = self._property(window, "_NET_WM_NAME", self.atom("UTF8_STRING"))
            _, pid = self._property(window, "_NET_WM_PID")
            _, types = self._property(window, "_NET_WM_WINDOW_TYPE")
            shown.append(Shown(window, title.decode("utf-8", "replace") if title else "",
                               pid[0] if pid else 0,
                               [self._atom_name(t).replace("_NET_WM_WINDOW_TYPE_", "").lower() for t in types or []],
                               attributes.x, attributes.y, attributes.width, attributes.height,
                               attributes.map_state == _IsViewable))
        return shown

    def windows_of(self, pid, title=None, kind=None):
        """The mapped top-level windows of the process, with this title and of this type if given."""
        return [w for w in self.top_windows()
                if w.pid == pid and w.viewable and (title is None or w.title == title)
                and (kind is None or kind in w.types)]

    def exists(self, window):
        """Whether the window is still there and mapped."""
        attributes = _WindowAttributes()
        if not _x11.XGetWindowAttributes(self._display, window, ctypes.byref(attributes)):
            return False
        return attributes.map_state == _IsViewable

    def geometry(self, window):
        """Where the window's client area lies on the screen, and its size; None when it is gone."""
        attributes = _WindowAttributes()
        if not _x11.XGetWindowAttributes(self._display, window, ctypes.byref(attributes)):
            return None
        x, y, child = ctypes.c_int(), ctypes.c_int(), Window()
        if not _x11.XTranslateCoordinates(self._display, window, self.root, 0, 0, ctypes.byref(x),
                                          ctypes.byref(y), ctypes.byref(child)):
            return None
        return x.value, y.value, attributes.width, attributes.height

    def move(self, window, x, y):
        """Moves and raises the window, as a person dragging it to a free place of the screen does."""
        _x11.XMoveWindow(self._display, window, x, y)
        _x11.XRaiseWindow(self._display, window)
        _x11.XSync(self._display, False)

    def raise_(self, window):
        _x11.XRaiseWindow(self._display, window)
        _x11.XSync(self._display, False)

    def send_delete(self, window):
        """What a window manager sends when the user presses a window's close button."""
        event = _Event()
        event.client.type = _ClientMessageType
        event.client.window = window
        event.client.message_type = self.atom("WM_PROTOCOLS")
        event.client.format = 32
        event.client.data[0] = self.atom("WM_DELETE_WINDOW")
        event.client.data[1] = 0
        _x11.XSendEvent(self._display, window, False, 0, ctypes.byref(event))
        _x11.XFlush(self._display)

    def picture(self, x, y, width, height):
        """What the screen shows in the rectangle (clipped to the screen); None when nothing of it is."""
        left, top = max(0, x), max(0, y)
        right, bottom = min(self.width, x + width), min(self.height, y + height)
        if right <= left or bottom <= top:
            return None
        image = _x11.XGetImage(self._display, self.root, left, top, right - left, bottom - top,
                               0xFFFFFFFF, _ZPixmap)
        if not image:
            return None
        try:
            info = image.contents
            if info.bits_per_pixel != 32 or info.red_mask != 0xFF0000 or info.blue_mask != 0xFF:
                raise RuntimeError("screen pixels other than 32-bit xRGB are not read")
            raw = ctypes.string_at(info.data, info.bytes_per_line * info.height)
            rgb = bytearray(info.width * info.height * 3)
            for row in range(info.height):
                line = raw[row * info.bytes_per_line:row * info.bytes_per_line + info.width * 4]
                rgb[row * info.width * 3:(row + 1) * info.width * 3:3] = line[2::4]
                rgb[row * info.width * 3 + 1:(row + 1) * info.width * 3:3] = line[1::4]
                rgb[row * info.width * 3 + 2:(row + 1) * info.width * 3:3] = line[0::4]
            return Picture(info.width, info.height, bytes(rgb))
        finally:
            info.destroy_image(ctypes.cast(image, ctypes.c_void_p))

    def window_picture(self, window):
        """What the screen shows of the window's client area."""
        place = self.geometry(window)
        return self.picture(*place) if place else None


def xdotool(*arguments):
    """Runs xdotool with the arguments (pointer, keyboard and focus of the display)."""
    subprocess.run(["xdotool", *[str(a) for a in arguments]], check=True, timeout=30,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def click(x, y, button=1):
    """Moves the pointer to the point of the screen and clicks there. The server takes the motion
    and the click in the order sent, so nothing waits in between (xdotool's --sync waits for a
    motion that never comes when the pointer is there already)."""
    xdotool("mousemove", x, y, "click", button)


def wait_for(predicate, timeout, step=0.05):
    """Polls until the predicate gives something true; that value, or None after the timeout."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= end:
            return None
        time.sleep(step)


def display_available():
    return bool(os.environ.get("DISPLAY"))
