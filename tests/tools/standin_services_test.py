#!/usr/bin/env python3
"""The demo's stand-in services, started as tools/run-demo starts them: the account service knows the
demo account, keeps the accounts registered while it runs, answers "ok" only to what it accepts, and
prints nothing of what it is sent; the video site serves an announcement that the program shows as
it arrives, so it is UTF-8, the program's code page.

Usage: standin_services_test.py <path of tools/standin-services.py>
"""

import os
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import urllib.request

SCRIPT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "..", "..", "tools", "standin-services.py")


def quote(text):
    """Percent-encodes every byte but the unreserved ones, as the program does."""
    return urllib.parse.quote(text, safe="-._~")


class Service:
    """One run of the stand-in services, its output kept."""

    def __init__(self):
        self.folder = tempfile.TemporaryDirectory()
        env_file = os.path.join(self.folder.name, "services.env")
        self.process = subprocess.Popen([sys.executable, SCRIPT, "--env-file", env_file],
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        for _ in range(100):
            if os.path.exists(env_file) and os.path.getsize(env_file) > 0:
                break
            time.sleep(0.1)
        with open(env_file) as assignments:
            hosts = dict(line.split()[1].split("=", 1) for line in assignments if line.strip())
        self.main_host = hosts["CHENGLAN_MAIN_HOST"]
        self.video_site_host = hosts["CHENGLAN_VIDEO_SITE_HOST"]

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


if __name__ == "__main__":
    unittest.main()
