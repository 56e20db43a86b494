#!/usr/bin/env python3
"""Stand-in services for the demo, all on 127.0.0.1.

The program reaches four outside hosts: the product site (home page, account service), the video
site (statistics page, announcement), the menu service (menu page, advert page) and the parse
service (parse page). This script serves a harmless stand-in for each on its own port and writes the
environment assignments that point the program at them.

The account service knows the demo account (demo / demo) and every account registered while it
runs; it keeps them in memory only, each password as a salted hash. Nothing is printed. Asked for a
request log (--log), the services write one line per request, "service METHOD target", with every
value of the account service's password key replaced by a fixed mark, so no password ever reaches
a terminal or a file.

The parse page plays the clip given (--clip), served in whatever range the player asks for, so that
it seeks and loops as on a real server. The pages tell their server what happened to them, so that
a run can be followed from the log alone: the home page asks for /loaded once it has loaded, and
the parse page reports the fragment it was given (/report?hash=...), which is where the program
puts the video address.
"""

import argparse
import hashlib
import hmac
import html
import os
import re
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, unquote_plus, urlsplit

PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>{title}</title>
<style>body{{font-family:sans-serif;background:{background};color:#e8e8f0;margin:0;padding:16px}}
{style}</style></head><body>{body}</body></html>"""

# Each kind of page has a background of its own, so a look at the player view tells which is shown.
BACKGROUNDS = {
    "home": "#1d1f2b",
    "menu": "#2b1d28",
    "parse": "#1d2b26",
    "other": "#26262a",
}

HOME_BODY = """<h2>澄岚影匣</h2><p>演示主页。右键单击此页可打开菜单。</p>
<script>addEventListener("load", () => fetch("/loaded"));</script>"""

# The parse page fits the view whatever its size: the heading and the address (wrapped wherever it
# must, a long address having no spaces) take what they need, and the clip is scaled into the rest.
PARSE_STYLE = """html,body{height:100%}body{box-sizing:border-box;display:flex;flex-direction:column}
h3,p{margin:0 0 8px}#address{overflow-wrap:anywhere}
video{flex:1;min-height:0;width:100%;object-fit:contain;background:#000}"""

PARSE_BODY = """<h3>演示解析页</h3><p id="address"></p>
<video id="player" src="/clip.mp4" controls autoplay muted loop></video>
<script>
fetch("/report?hash=" + encodeURIComponent(location.hash));
const address = decodeURIComponent(location.hash.replace(/^#!url=/, ""));
document.getElementById("address").textContent = "正在播放：" + address;
</script>"""

# What the request log writes in place of a password.
PASSWORD_MARK = "(hidden)"


def page(title, body, kind="other", style=""):
    return PAGE.format(title=html.escape(title), body=body, background=BACKGROUNDS[kind],
                       style=style).encode("utf-8")


def loggable_target(target):
    """The request target as the log writes it: every value of the key "mima", however the key is
    spelt (the service decodes it before it looks), is replaced by the mark; a fragment, which no
    browser sends, is left out."""
    parts = urlsplit(target)
    if not parts.query:
        return parts.path
    pairs = []
    for pair in parts.query.split("&"):
        key, equals, _ = pair.partition("=")
        if unquote_plus(key) == "mima":
            pair = key + "=" + PASSWORD_MARK
        pairs.append(pair)
    return parts.path + "?" + "&".join(pairs)


class RequestLog:
    """One line per request, written as it comes; nothing when no file is given."""

    def __init__(self):
        self._lock = threading.Lock()
        self._file = None

    def open(self, path):
        self._file = open(path, "a", encoding="utf-8")

    def write(self, service, method, target):
        if self._file is None:
            return
        line = f"{service} {method} {loggable_target(target)}\n"
        with self._lock:
            self._file.write(line)
            self._file.flush()


REQUEST_LOG = RequestLog()


class Accounts:
    """The stand-in account service's accounts, for this run only: name -> (salt, password hash)."""

    DEMO = ("demo", "demo")

    def __init__(self):
        self._lock = threading.Lock()
        self._accounts = {}
        self.register(*self.DEMO)

    @staticmethod
    def _hash(salt, password):
        return hashlib.pbkdf2_hmac("sha256", password.encode("utf-8"), salt, 20_000)

    def register(self, name, password):
        """Adds the account; False when the name is empty or taken."""
        if not name:
            return False
        salt = os.urandom(16)
        digest = self._hash(salt, password)
        with self._lock:
            if name in self._accounts:
                return False
            self._accounts[name] = (salt, digest)
        return True

    def check(self, name, password):
        """Whether the account exists and the password is its own."""
        with self._lock:
            known = self._accounts.get(name)
        return known is not None and hmac.compare_digest(known[1], self._hash(known[0], password))


ACCOUNTS = Accounts()


def account_reply(query):
    """The account service's answer to /yonghu.php: "ok" when it accepts, "no" otherwise."""
    def value(key):
        return query.get(key, [""])[0]

    act = value("act")
    if act == "reg":
        accepted = ACCOUNTS.register(value("yonghuming"), value("mima"))
    elif act == "login":
        accepted = ACCOUNTS.check(value("yonghuming"), value("mima"))
    else:
        accepted = False
    return b"ok" if accepted else b"no"


class Handler(BaseHTTPRequestHandler):
    service = ""
    clip_path = ""

    def log_message(self, fmt, *args):
        # Request lines carry the account service's passwords: nothing is printed. The request log
        # writes its own lines, without them.
        pass

    def send(self, body, content_type="text/html; charset=utf-8", status=200):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def send_ranged(self, body, content_type):
        """The body, or the one range of it that a Range header asks for (as a player asks when it
        seeks, or starts a looping clip again): 206 with the part, 416 when the range lies past the
        end; any other Range header is ignored and the whole body sent."""
        wanted = re.fullmatch(r"bytes=(\d*)-(\d*)", self.headers.get("Range", "").strip())
        if not wanted or wanted.groups() == ("", ""):
            self.send_response(200)
            self.send_header("Accept-Ranges", "bytes")
            part = body
        else:
            first, last = wanted.groups()
            if first:
                start, end = int(first), min(int(last), len(body) - 1) if last else len(body) - 1
            else:
                start, end = max(len(body) - int(last), 0), len(body) - 1
            if start >= len(body) or start > end:
                self.send_response(416)
                self.send_header("Content-Range", f"bytes */{len(body)}")
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            self.send_response(206)
            self.send_header("Content-Range", f"bytes {start}-{end}/{len(body)}")
            part = body[start:end + 1]
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(part)))
        self.end_headers()
        self.wfile.write(part)

    def send_empty(self):
        self.send_response(204)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        REQUEST_LOG.write(self.service, "GET", self.path)
        parts = urlsplit(self.path)
        query = parse_qs(parts.query, keep_blank_values=True)
        route = (self.service, parts.path)
        if route == ("main", "/"):
            self.send(page("澄岚影匣", HOME_BODY, "home"))
        elif route in (("main", "/loaded"), ("parse", "/report")):
            self.send_empty()
        elif route == ("main", "/yonghu.php"):
            self.send(account_reply(query), "text/plain; charset=utf-8")
        elif route == ("video", "/1.html"):
            self.send(page("统计", ""))
        elif route == ("video", "/gonggao.txt"):
            self.send("演示公告：欢迎使用澄岚影匣。".encode("utf-8"), "text/plain; charset=utf-8")
        elif route == ("menu", "/WangYe_cn.asp"):
            advert = query.get("id", [""])[0] == "6271"
            title = "广告" if advert else "菜单"
            self.send(page(title, f"<h3>演示{title}页</h3>", "menu"))
        elif route == ("parse", "/okapi.php"):
            self.send(page("解析", PARSE_BODY, "parse", PARSE_STYLE))
        elif route == ("parse", "/clip.mp4") and self.clip_path and os.path.exists(self.clip_path):
            with open(self.clip_path, "rb") as clip:
                self.send_ranged(clip.read(), "video/mp4")
        else:
            self.send(page("404", "<p>Not found</p>"), status=404)


def serve(service, port, clip_path):
    handler = type(f"{service}Handler", (Handler,), {"service": service, "clip_path": clip_path})
    server = ThreadingHTTPServer(("127.0.0.1", port), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--clip", default="", help="MP4 file served as the parse page's video")
    parser.add_argument("--env-file", required=True, help="where to write the environment assignments")
    parser.add_argument("--log", default="", help="file to append one line per request to")
    args = parser.parse_args()
    if args.log:
        REQUEST_LOG.open(args.log)
    variables = {
        "CHENGLAN_MAIN_HOST": serve("main", 0, args.clip),
        "CHENGLAN_VIDEO_SITE_HOST": serve("video", 0, args.clip),
        "CHENGLAN_MENU_HOST": serve("menu", 0, args.clip),
        "CHENGLAN_PARSE_HOST": serve("parse", 0, args.clip),
    }
    with open(args.env_file + ".tmp", "w") as out:
        for name, port in variables.items():
            out.write(f"export {name}=127.0.0.1:{port}\n")
    os.replace(args.env_file + ".tmp", args.env_file)
    threading.Event().wait()


if __name__ == "__main__":
    main()
