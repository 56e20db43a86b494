#!/usr/bin/env python3
"""The demo's stand-in services, started as tools/run-demo starts them: the account service knows the
demo account, keeps the accounts registered while it runs, answers "ok" only to what it accepts, and
prints nothing of what it is sent; the video site serves an announcement that the program shows as
it arrives, so it is UTF-8, the program's code page. Asked for a request log, they write a line per
request and never a password; the pages that report back (the home page's load, the fragment the
parse page was given) are answered and logged.

Usage: standin_services_test.py <path of tools/standin-services.py>
"""

import os
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request

SCRIPT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "..", "..", "tools", "standin-services.py")


def quote(text):
    """Percent-encodes every byte but the unreserved ones, as the program does."""
    return urllib.parse.quote(text, safe="-._~")


class Service:
    """One run of the stand-in services, its output kept."""

    def __init__(self, log=False, clip=None):
        self.folder = tempfile.TemporaryDirectory()
        env_file = os.path.join(self.folder.name, "services.env")
        self.log_path = os.path.join(self.folder.name, "requests.log")
        arguments = [sys.executable, SCRIPT, "--env-file", env_file] + (["--log", self.log_path] if log else [])
        if clip is not None:
            clip_path = os.path.join(self.folder.name, "clip.mp4")
            with open(clip_path, "wb") as out:
                out.write(clip)
            arguments += ["--clip", clip_path]
        self.process = subprocess.Popen(arguments, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        for _ in range(100):
            if os.path.exists(env_file) and os.path.getsize(env_file) > 0:
                break
            time.sleep(0.1)
        with open(env_file) as assignments:
            hosts = dict(line.split()[1].split("=", 1) for line in assignments if line.strip())
        self.main_host = hosts["CHENGLAN_MAIN_HOST"]
        self.video_site_host = hosts["CHENGLAN_VIDEO_SITE_HOST"]
        self.menu_host = hosts["CHENGLAN_MENU_HOST"]
        self.parse_host = hosts["CHENGLAN_PARSE_HOST"]

    def get(self, host, target, headers=None):
        """The status, headers and body of a GET of the target on the host."""
        request = urllib.request.Request(f"http://{host}{target}", headers=headers or {})
        try:
            with urllib.request.urlopen(request, timeout=10) as reply:
                return reply.status, reply.read(), reply.headers
        except urllib.error.HTTPError as error:
            return error.code, error.read(), error.headers

    def log_lines(self):
        """The request log's lines so far."""
        with open(self.log_path, encoding="utf-8") as log:
            return log.read().splitlines()

    def stop(self):
        """Ends the run and gives everything it printed."""
        self.process.terminate()
        output, _ = self.process.communicate(timeout=10)
        self.folder.cleanup()
        return output


class StandInAccountServiceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.service = Service()

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()

    def ask(self, act, account, password, qq=None, service=None):
        service = service or self.service
        query = f"act={act}&yonghuming={quote(account)}&mima={quote(password)}"
        if qq is not None:
            query += f"&qq={quote(qq)}"
        with urllib.request.urlopen(f"http://{service.main_host}/yonghu.php?{query}", timeout=10) as reply:
            return reply.read().decode("utf-8")

    def test_knows_the_demo_account(self):
        self.assertEqual(self.ask("login", "demo", "demo"), "ok")
        self.assertEqual(self.ask("login", "demo", "Demo"), "no")
        self.assertEqual(self.ask("reg", "demo", "other", "1"), "no", "the demo account is taken")

    def test_registered_accounts_log_in_for_the_rest_of_the_run(self):
        account, password = "新 用户&1", "p w&=秘"
        self.assertEqual(self.ask("login", account, password), "no", "not known before registering")
        self.assertEqual(self.ask("reg", account, password, "12345"), "ok")
        self.assertEqual(self.ask("reg", account, "another", "12345"), "no", "a name is registered once")
        self.assertEqual(self.ask("login", account, password), "ok")
        self.assertEqual(self.ask("login", account, "p w"), "no")
        self.assertEqual(self.ask("login", "新 用户", password), "no")

    def test_empty_account_is_not_registered(self):
        self.assertEqual(self.ask("reg", "", "x", ""), "no")
        self.assertEqual(self.ask("login", "", "x"), "no")

    def test_prints_nothing_of_what_it_is_sent(self):
        service = Service()
        self.assertEqual(self.ask("reg", "printed?", "never-printed-secret", "1", service), "ok")
        self.assertEqual(self.ask("login", "printed?", "never-printed-secret", service=service), "ok")
        self.assertEqual(self.ask("login", "printed?", "wrong-secret", service=service), "no")
        output = service.stop()
        for secret in (b"never-printed-secret", b"wrong-secret", b"yonghu.php"):
            self.assertNotIn(secret, output)


class StandInVideoSiteTest(unittest.TestCase):
    def test_announcement_is_chinese_text_in_utf8(self):
        service = Service()
        try:
            with urllib.request.urlopen(f"http://{service.video_site_host}/gonggao.txt", timeout=10) as reply:
                body = reply.read()
        finally:
            service.stop()
        text = body.decode("utf-8")  # fails on bytes that are no UTF-8
        self.assertNotIn("\0", text, "the program would cut the text at a zero byte")
        self.assertTrue(any("\u4e00" <= c <= "\u9fff" for c in text), text)


class StandInParseServiceTest(unittest.TestCase):
    def test_the_clip_comes_in_the_ranges_a_player_asks_for(self):
        clip = bytes(range(256)) * 4
        service = Service(clip=clip)
        cases = [
            # name, Range header, status, Content-Range, body
            ("the whole clip", None, 200, None, clip),
            ("from its start, as a looping clip starts again", "bytes=0-", 206, "bytes 0-1023/1024", clip),
            ("a part in the middle, as a seek asks", "bytes=100-199", 206, "bytes 100-199/1024", clip[100:200]),
            ("a part reaching past its end", "bytes=1000-5000", 206, "bytes 1000-1023/1024", clip[1000:]),
            ("its last bytes", "bytes=-24", 206, "bytes 1000-1023/1024", clip[1000:]),
            ("past its end", "bytes=1024-", 416, "bytes */1024", b""),
            ("a range the wrong way round", "bytes=200-100", 416, "bytes */1024", b""),
            ("a unit not understood", "items=0-1", 200, None, clip),
        ]
        try:
            for name, wanted, status, content_range, body in cases:
                with self.subTest(name):
                    got = service.get(service.parse_host, "/clip.mp4", {"Range": wanted} if wanted else {})
                    self.assertEqual((got[0], got[2].get("Content-Range"), got[1]), (status, content_range, body),
                                     name)
        finally:
            service.stop()


class StandInRequestLogTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.service = Service(log=True)

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()

    def test_no_log_without_the_option(self):
        service = Service()
        try:
            service.get(service.main_host, "/")
            self.assertFalse(os.path.exists(service.log_path))
        finally:
            service.stop()

    def test_one_line_per_request_with_service_method_and_target(self):
        before = len(self.service.log_lines())
        self.service.get(self.service.menu_host, "/WangYe_cn.asp?id=6271")
        self.service.get(self.service.video_site_host, "/1.html")
        self.service.get(self.service.parse_host, "/nowhere?x=%20y")
        self.assertEqual(self.service.log_lines()[before:], [
            "menu GET /WangYe_cn.asp?id=6271",
            "video GET /1.html",
            "parse GET /nowhere?x=%20y",
        ])

    def test_passwords_are_never_written(self):
        cases = [
            # name, target sent, line expected
            ("registration", "/yonghu.php?act=reg&yonghuming=a%20b&mima=reg-secret&qq=1",
             "main GET /yonghu.php?act=reg&yonghuming=a%20b&mima=(hidden)&qq=1"),
            ("login", "/yonghu.php?act=login&yonghuming=a%20b&mima=log%26secret",
             "main GET /yonghu.php?act=login&yonghuming=a%20b&mima=(hidden)"),
            ("empty password", "/yonghu.php?act=login&yonghuming=a&mima=",
             "main GET /yonghu.php?act=login&yonghuming=a&mima=(hidden)"),
            ("encoded key, given twice", "/yonghu.php?m%69ma=enc-secret&act=login&mima=two-secret",
             "main GET /yonghu.php?m%69ma=(hidden)&act=login&mima=(hidden)"),
            ("on another service", "/anything?mima=other-secret", "video GET /anything?mima=(hidden)"),
        ]
        for name, target, line in cases:
            with self.subTest(name):
                before = len(self.service.log_lines())
                host = self.service.video_site_host if line.startswith("video") else self.service.main_host
                self.service.get(host, target)
                self.assertEqual(self.service.log_lines()[before:], [line], name)
        with open(self.service.log_path, "rb") as log:
            written = log.read()
        for secret in (b"reg-secret", b"log%26secret", b"enc-secret", b"two-secret", b"other-secret"):
            self.assertNotIn(secret, written)

    def test_pages_report_back(self):
        status, home, _ = self.service.get(self.service.main_host, "/")
        self.assertEqual(status, 200)
        self.assertIn(b'fetch("/loaded")', home)
        status, parse, _ = self.service.get(self.service.parse_host, "/okapi.php")
        self.assertEqual(status, 200)
        self.assertIn(b'fetch("/report?hash=" + encodeURIComponent(location.hash))', parse)
        before = len(self.service.log_lines())
        self.assertEqual(self.service.get(self.service.main_host, "/loaded")[0], 204)
        self.assertEqual(self.service.get(self.service.parse_host, "/report?hash=%23!url%3Dftp%3A%2F%2Fa")[0], 204)
        self.assertEqual(self.service.log_lines()[before:],
                         ["main GET /loaded", "parse GET /report?hash=%23!url%3Dftp%3A%2F%2Fa"])

    def test_each_kind_of_page_has_a_background_of_its_own(self):
        def background(host, target):
            body = self.service.get(host, target)[1].decode("utf-8")
            return body.split("background:", 1)[1].split(";", 1)[0]

        home = background(self.service.main_host, "/")
        menu = background(self.service.menu_host, "/WangYe_cn.asp?id=5743")
        parse = background(self.service.parse_host, "/okapi.php")
        self.assertEqual(len({home, menu, parse}), 3, (home, menu, parse))


if __name__ == "__main__":
    unittest.main()
