#!/usr/bin/env python3
"""Start-up time and memory of the program as a user runs it, against WebKitGTK's own MiniBrowser
opening the same stand-in home page, in paired fresh-process runs.

Each round starts, in a fresh home each and in rotating order:
  - the program beside the sample playlist: the time from exec to its login window mapped, and to
    the main window's tree complete once the demo account is typed and the login button clicked
    (counted as the time to the login window plus the time from the click, so the bench's typing and
    memory readings are left out). The tree is complete when both progress bars show their whole
    length in the skin's progress colour: the bars are written after the tree items they count;
  - the same with a 50,000-entry playlist (100 categories of 500) beside a copy of the program;
  - MiniBrowser opening the stand-in home page: the time from exec to its first page, which is when
    the page's onload beacon (/loaded) reaches the stand-in server.
At each point, and again 2 s later ("settled"), the resident memory of the process and all its
descendants (the WebKit web and network processes): RSS, which counts shared libraries once in
every process, and PSS (smaps_rollup), which shares them out.

Usage (needs an X display; nothing else should use it meanwhile):
  xvfb-run -a -s "-screen 0 1600x1200x24" bench/startup_bench.py [--build build] [--rounds 10]
"""

import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.dont_write_bytecode = True
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import program_run  # noqa: E402
import xdesktop  # noqa: E402
from generated_playlist import generate_playlist  # noqa: E402
from program_screen import ProgramScreen, Skin  # noqa: E402
from ui_places import Layout, centre  # noqa: E402
from xdesktop import wait_for, xdotool  # noqa: E402

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
SETTLE = 2.0
POLL = 0.002


def tree_memory(pid):
    """RSS and PSS in MiB summed over the process and its descendants, how many there are, and each
    one's name and share (largest RSS first among processes of the same name)."""
    each = []
    for process, _ in program_run.descendants(pid):
        try:
            with open(f"/proc/{process}/comm") as comm:
                name = comm.read().strip()
            rss = pss = 0
            with open(f"/proc/{process}/smaps_rollup") as rollup:
                for line in rollup:
                    if line.startswith("Rss:"):
                        rss = int(line.split()[1]) / 1024
                    elif line.startswith("Pss:"):
                        pss = int(line.split()[1]) / 1024
        except OSError:
            continue
        each.append((name, rss, pss))
    each.sort(key=lambda p: (p[0], -p[1]))
    named = []
    for name, rss, pss in each:
        count = sum(1 for n, _, _ in named if n.split(" #")[0] == name)
        named.append((f"{name} #{count + 1}" if count else name, rss, pss))
    return {"rss": sum(p[1] for p in each), "pss": sum(p[2] for p in each), "processes": len(each),
            "each": named}


class StandInBench:
    """A bench's folder of its own, the display and the stand-in services (playing the clip given),
    and a fresh folder with a home for each run; end() stops and removes them all."""

    def __init__(self, name, clip=None):
        self.folder = tempfile.mkdtemp(prefix=f"chenglan-{name}-bench-")
        self.desktop = xdesktop.Desktop()
        if callable(clip):
            clip = clip(self.folder)
        self.services = program_run.Services(os.path.join(ROOT, "tools", "standin-services.py"), self.folder, clip)

    def fresh_folder(self, name):
        folder = tempfile.mkdtemp(prefix=name + "-", dir=self.folder)
        return folder, program_run.make_home(os.path.join(folder, "home"))

    def end(self):
        self.services.stop()
        self.desktop.close()
        shutil.rmtree(self.folder, ignore_errors=True)


class Bench(StandInBench):
    def __init__(self, options):
        super().__init__("startup")
        self.options = options
        resources = os.path.join(ROOT, "resources")
        self.login = Layout(os.path.join(resources, "ui", "LoginWindow.ui"))
        self.main = Layout(os.path.join(resources, "ui", "MainWindow.ui"))
        self.skin = Skin(os.path.join(resources, "skins", "cool-black.lsk"))
        # Two copies of the program, each with its playlist beside it.
        binary = os.path.join(options.build, "chenglan")
        self.programs = {}
        for name, playlist in (("sample", open(os.path.join(resources, "KXN.xml"), "rb").read()),
                               ("50k", generate_playlist(100, 500))):
            place = os.path.join(self.folder, name)
            os.makedirs(place)
            shutil.copy2(binary, os.path.join(place, "chenglan"))
            with open(os.path.join(place, "KXN.xml"), "wb") as out:
                out.write(playlist)
            self.programs[name] = os.path.join(place, "chenglan")

    def beacons(self):
        return len([line for line in self.services.lines() if line == "main GET /loaded"])

    def run_program(self, name):
        folder, home = self.fresh_folder(name)
        program = program_run.Program(self.programs[name], program_run.environment_for(home, self.services.hosts),
                                      folder)
        screen = ProgramScreen(self.desktop, program.pid)
        try:
            login_window = screen.wait_window(self.login.title, timeout=60)
            login_mapped = time.monotonic() - program.started
            at_login = tree_memory(program.pid)
            time.sleep(SETTLE)
            at_login_settled = tree_memory(program.pid)
            screen.type_into(login_window, self.login["AccountEdit"], "demo", delay=1)
            screen.type_into(login_window, self.login["PasswordEdit"], "demo", delay=1)
            # The program may handle the press before xdotool's release returns: the clock starts
            # with the pointer already on the button, just before the click.
            xdotool("mousemove", *screen.screen_point(login_window, centre(self.login["LoginButton"])))
            clicked = time.monotonic()
            xdotool("click", 1)
            main_window = screen.wait_window(self.main.title, other_than=(login_window,), timeout=60)
            bars = (self.main["EntryProgressBar"], self.main["CategoryProgressBar"])
            if not wait_for(lambda: all(screen.bar_full(main_window, bar, self.main.client_width, self.skin)
                                        for bar in bars), 120, POLL):
                raise RuntimeError(f"{name}: the tree did not complete")
            complete = time.monotonic()
            at_tree = tree_memory(program.pid)
            time.sleep(SETTLE)
            at_tree_settled = tree_memory(program.pid)
            self.desktop.send_delete(main_window)
            code = program.wait(60)
            if code != 0:
                raise RuntimeError(f"{name}: the program ended with {code}")
            return {
                "login mapped": login_mapped,
                # As if the login were clicked the moment its window mapped: the bench's own
                # memory readings and typing are left out.
                "tree complete": login_mapped + (complete - clicked),
                "click to tree complete": complete - clicked,
                "memory at login": at_login, "memory at login, settled": at_login_settled,
                "memory at tree": at_tree, "memory at tree, settled": at_tree_settled,
            }
        finally:
            program.kill()
            shutil.rmtree(folder, ignore_errors=True)

    def run_minibrowser(self):
        folder, home = self.fresh_folder("minibrowser")
        before = self.beacons()
        browser = program_run.Program(self.options.minibrowser, program_run.environment_for(home, {}), folder,
                                      ["http://" + self.services.hosts["CHENGLAN_MAIN_HOST"] + "/"])
        try:
            mapped = wait_for(lambda: [w for w in self.desktop.windows_of(browser.pid) if w.width > 100], 60, POLL)
            window_mapped = time.monotonic() - browser.started
            if not mapped or not wait_for(lambda: self.beacons() > before, 60, POLL):
                raise RuntimeError("MiniBrowser: no first page")
            first_page = time.monotonic() - browser.started
            at_page = tree_memory(browser.pid)
            time.sleep(SETTLE)
            at_page_settled = tree_memory(browser.pid)
            return {"window mapped": window_mapped, "first page": first_page,
                    "memory at first page": at_page, "memory at first page, settled": at_page_settled}
        finally:
            browser.kill()
            shutil.rmtree(folder, ignore_errors=True)

def spread(values, unit="", digits=3):
    values = sorted(values)
    return (f"{values[0]:.{digits}f} / {statistics.median(values):.{digits}f} / {values[-1]:.{digits}f}{unit}")


def report(rounds):
    programs = {name: [r[name] for r in rounds] for name in ("sample", "50k")}
    browser = [r["minibrowser"] for r in rounds]
    print(f"\n{len(rounds)} rounds; min / median / max\n")
    print("Time from exec")
    print(f"  program, login window mapped          {spread([r['login mapped'] for r in programs['sample']], ' s')}"
          f"   (50k copy: {spread([r['login mapped'] for r in programs['50k']], ' s')})")
    for name in ("sample", "50k"):
        print(f"  program, tree complete ({name:>6})        "
              f"{spread([r['tree complete'] for r in programs[name]], ' s')}   (from the login click: "
              f"{spread([r['click to tree complete'] for r in programs[name]], ' s')})")
    print(f"  MiniBrowser, window mapped            {spread([r['window mapped'] for r in browser], ' s')}")
    print(f"  MiniBrowser, first page (onload)      {spread([r['first page'] for r in browser], ' s')}")
    print("\nMemory of the process and its descendants, MiB (RSS | PSS)")
    rows = [("program, at login window", programs["sample"], "memory at login"),
            ("program, main window, sample", programs["sample"], "memory at tree"),
            ("program, main window, 50k", programs["50k"], "memory at tree"),
            ("MiniBrowser, one page", browser, "memory at first page")]
    for label, runs, key in rows:
        for suffix in ("", ", settled"):
            values = [r[key + suffix] for r in runs]
            print(f"  {label + suffix:<40} {spread([v['rss'] for v in values], '', 1)} | "
                  f"{spread([v['pss'] for v in values], '', 1)}   ({values[0]['processes']} processes)")
    print("\nWhere it goes, settled: median MiB per process (RSS | PSS)")
    for label, runs, key in (("program, main window, sample", programs["sample"], "memory at tree, settled"),
                             ("MiniBrowser, one page", browser, "memory at first page, settled")):
        names = sorted({name for r in runs for name, _, _ in r[key]["each"]})
        parts = []
        for name in names:
            shares = [(rss, pss) for r in runs for n, rss, pss in r[key]["each"] if n == name]
            parts.append(f"{name} {statistics.median(s[0] for s in shares):.0f} | "
                         f"{statistics.median(s[1] for s in shares):.0f}")
        print(f"  {label}: " + "; ".join(parts))
    print("\nRatios to MiniBrowser, per round (min / median / max)")
    login = [p["login mapped"] / b["first page"] for p, b in zip(programs["sample"], browser)]
    print(f"  login window mapped / first page      {spread(login, 'x', 2)}   (target <= 1.0x)")
    for suffix in ("", ", settled"):
        for kind in ("rss", "pss"):
            ratios = [p["memory at tree" + suffix][kind] / b["memory at first page" + suffix][kind]
                      for p, b in zip(programs["sample"], browser)]
            print(f"  memory, main window / one page{suffix:<9} {kind.upper()}  {spread(ratios, 'x', 2)}"
                  f"   (target <= 1.0x)")


def parse_options(rounds, add_own):
    """The options of every bench (--build, --rounds) and, through add_own(parser), the bench's own;
    the bench's script's docstring is its help. Ends the process when there is no X display."""
    parser = argparse.ArgumentParser(description=sys.modules["__main__"].__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--rounds", type=int, default=rounds)
    add_own(parser)
    options = parser.parse_args()
    if not xdesktop.display_available():
        sys.exit("needs an X display: run it under xvfb-run -a -s \"-screen 0 1600x1200x24\"")
    return options


def main():
    options = parse_options(10, lambda parser: parser.add_argument("--minibrowser", default=MINIBROWSER))
    bench = Bench(options)
    rounds = []
    try:
        for number in range(options.rounds):
            # The order rotates, so that no kind of run always follows the same other.
            runs = {"sample": lambda: bench.run_program("sample"), "50k": lambda: bench.run_program("50k"),
                    "minibrowser": bench.run_minibrowser}
            order = list(runs)[number % 3:] + list(runs)[:number % 3]
            results = {name: runs[name]() for name in order}
            rounds.append(results)
            print(f"round {number + 1}: login {results['sample']['login mapped']:.3f} s, tree "
                  f"{results['sample']['tree complete']:.3f} / {results['50k']['tree complete']:.3f} s, "
                  f"MiniBrowser {results['minibrowser']['first page']:.3f} s", flush=True)
    finally:
        bench.end()
    report(rounds)


if __name__ == "__main__":
    main()
