"""Where the units of a window lie in its client area, read from its layout file in resources/ui: each
placed widget's x and y (relative to the container it is placed in, so nested units add up their
containers' places) and its requested size. A unit whose object is wrapped in a placed widget (the
label of a transparent label, the tree in its scrolled window) lies where its wrapper does.
"""

import xml.etree.ElementTree as ElementTree

# The frame and caption that the layouts' stored window sizes include (see resources/ui/README.md).
FRAME_WIDTH = 6
FRAME_HEIGHT = 28


class Rect:
    def __init__(self, name, left, top, width, height):
        self.name, self.left, self.top, self.width, self.height = name, left, top, width, height

    def __repr__(self):
        return f"<{self.name} {self.width}x{self.height}+{self.left}+{self.top}>"


def centre(rect):
    return rect.left + rect.width // 2, rect.top + rect.height // 2


def inside(rect, from_left=None):
    """A point of the unit's own area away from its text: near its right end, or this far from its
    left edge."""
    x = rect.left + from_left if from_left is not None else rect.left + rect.width - 12
    return x, rect.top + rect.height // 2


def at(rect, x, y):
    """A point at this offset inside the unit."""
    return rect.left + x, rect.top + y


class Layout:
    """One window's layout: its title, its client area's size and its units' places."""

    def __init__(self, path):
        root = ElementTree.parse(path).getroot()
        window = root.find("object")
        properties = {p.get("name"): p.text for p in window.findall("property")}
        self.title = properties.get("title") or ""
        decorated = properties.get("decorated", "True") != "False"
        self.client_width = int(properties["default-width"]) - (FRAME_WIDTH if decorated else 0)
        self.client_height = int(properties["default-height"]) - (FRAME_HEIGHT if decorated else 0)
        self.units = {}
        for child in window.findall("child"):
            self._walk(child, 0, 0, None)

    def __getitem__(self, name):
        return self.units[name]

    def _walk(self, child, origin_x, origin_y, placed):
        item = child.find("object")
        if item is None:
            return
        packing = {p.get("name"): int(p.text) for p in child.findall("packing/property")}
        properties = {p.get("name"): p.text for p in item.findall("property")}
        if "x" in packing:
            placed = Rect(item.get("id") or item.get("class"), origin_x + packing["x"], origin_y + packing["y"],
                          int(properties.get("width-request", 0)), int(properties.get("height-request", 0)))
        if item.get("id") and placed is not None:
            self.units[item.get("id")] = Rect(item.get("id"), placed.left, placed.top, placed.width, placed.height)
        inner_x, inner_y = (placed.left, placed.top) if placed is not None else (origin_x, origin_y)
        for grandchild in item.findall("child"):
            self._walk(grandchild, inner_x, inner_y, placed if "x" not in
                       {p.get("name") for p in grandchild.findall("packing/property")} else None)
