"""Runs of the built program against the stand-in services, each in a home of its own: the services
with their request log, and the program with HOME and the XDG folders pointed into that home.
"""

import os
import signal
import subprocess
import sys
import time
from urllib.parse import parse_qs, urlsplit


class Services:
    """One run of tools/standin-services.py with a request log, and the clip its parse page plays
    when one is given."""

    def __init__(self, script, folder, clip=None):
        self.log_path = os.path.join(folder, "requests.log")
        env_file = os.path.join(folder, "services.env")
        self._output = open(os.path.join(folder, "services.out"), "wb")
        self.process = subprocess.Popen(
            [sys.executable, script, "--env-file", env_file, "--log", self.log_path]
            + (["--clip", clip] if clip else []),
            stdout=self._output, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 20
        while not (os.path.exists(env_file) and os.path.getsize(env_file) > 0):
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise RuntimeError("the stand-in services did not start")
            time.sleep(0.05)
        self.hosts = {}
        with open(env_file) as assignments:
            for line in assignments:
                name, value = line.split()[1].split("=", 1)
                self.hosts[name] = value

    def lines(self):
        """The request log so far, one "service METHOD target" per request."""
        try:
            with open(self.log_path, encoding="utf-8") as log:
                return log.read().splitlines()
        except FileNotFoundError:
            return []

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self._output.close()


def requests(lines, service, path):
    """The requests of the log for the service and path, each as its query's values."""
    found = []
    for line in lines:
        name, method, target = line.split(" ", 2)
        parts = urlsplit(target)
        if name == service and parts.path == path:
            found.append({key: values[0] for key, values in parse_qs(parts.query, keep_blank_values=True).items()})
    return found


def descendants(pid):
    """The process and every process below it, as (pid, name) pairs."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    # The name may hold spaces and parentheses: the fields follow the last ")".
                    head, tail = stat.read().rsplit(")", 1)
                parent = int(tail.split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(parent, []).append((int(entry), head.split("(", 1)[1]))
    found, queue = [], [(pid, "")]
    while queue:
        current = queue.pop()
        found.append(current)
        queue.extend(children.get(current[0], []))
    return found


def make_home(folder):
    """A home with its XDG folders and a temporary folder (TMPDIR) of its own, each closed to others;
    the environment for it."""
    names = {"HOME": "", "XDG_DATA_HOME": "data", "XDG_CONFIG_HOME": "config", "XDG_CACHE_HOME": "cache",
             "XDG_STATE_HOME": "state", "XDG_RUNTIME_DIR": "runtime", "TMPDIR": "tmp"}
    environment = {}
    for variable, name in names.items():
        path = os.path.join(folder, name) if name else folder
        os.makedirs(path, mode=0o700, exist_ok=True)
        os.chmod(path, 0o700)
        environment[variable] = path
    return environment


class Program:
    """The program started as a user starts it, with the environment given; what it prints is kept."""

    def __init__(self, binary, environment, folder, arguments=()):
        self.out_path = os.path.join(folder, "program.out")
        self._output = open(self.out_path, "wb")
        self.started = time.monotonic()
        self.process = subprocess.Popen([binary, *arguments], env=environment, stdout=self._output,
                                        stderr=subprocess.STDOUT, start_new_session=True)
        self.pid = self.process.pid

    def wait(self, timeout):
        """The exit code; None when the program is still running after the timeout."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def kill(self):
        """Ends the program and whatever it started, if still running."""
        if self.process.poll() is None:
            try:
                os.killpg(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait()
        self._output.close()

    def output(self):
        with open(self.out_path, "rb") as out:
            return out.read().decode("utf-8", "replace")


def environment_for(home, hosts):
    """The user's environment with the home's folders and the services' hosts in place."""
    environment = dict(os.environ)
    environment.update(home)
    environment.update(hosts)
    return environment
