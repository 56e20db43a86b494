#!/usr/bin/env python3
"""The processor time that playback costs, as a user plays a clip: the program (and, for comparison,
another build of it) in paired fresh-process runs against the stand-in services, whose parse page
plays a 640 by 360 test clip at 25 frames a second in the player view.

Each round starts every program in turn, in a fresh home each and in rotating order: log in with the
demo account, type an address into the address box and press the play button; once the parse page
has asked for the clip and the view shows it moving, the processor time (user and system) of the
program and all its descendants (the WebKit web and network processes) is taken over a stretch of
playback, in per cent of one core, in all and per process.

Usage (needs an X display; nothing else should use it meanwhile):
  xvfb-run -a -s "-screen 0 1600x1200x24" bench/playback_bench.py [--build build] [--against BINARY]
      [--rounds 5] [--seconds 10]
"""

import os
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import program_run  # noqa: E402
from program_screen import ProgramScreen  # noqa: E402
from startup_bench import StandInBench, parse_options, spread  # noqa: E402
from ui_places import Layout, centre  # noqa: E402
from xdesktop import click, wait_for  # noqa: E402

# Playback settles (the clip buffered, the first frames drawn) before the stretch that is measured.
WARM_UP = 3.0


def processor_seconds(pid):
    """User and system time in seconds of the process and its descendants, by process name."""
    ticks = os.sysconf("SC_CLK_TCK")
    used = {}
    for process, _ in program_run.descendants(pid):
        try:
            with open(f"/proc/{process}/stat") as stat:
                head, tail = stat.read().rsplit(")", 1)
        except OSError:
            continue
        fields = tail.split()
        name = head.split("(", 1)[1]
        used[name] = used.get(name, 0.0) + (int(fields[11]) + int(fields[12])) / ticks
    return used


def make_clip(folder):
    """A 10-second 640 by 360 test clip at 25 frames a second, with a tone, as the demo plays."""
    clip = os.path.join(folder, "clip.mp4")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25",
                    "-f", "lavfi", "-i", "sine=frequency=440", "-t", "10", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                    "-c:a", "aac", "-movflags", "+faststart", clip], check=True)
    return clip


class Bench(StandInBench):
    def __init__(self, options):
        super().__init__("playback", make_clip)
        self.options = options
        resources = os.path.join(ROOT, "resources")
        self.login = Layout(os.path.join(resources, "ui", "LoginWindow.ui"))
        self.main = Layout(os.path.join(resources, "ui", "MainWindow.ui"))
        # Each program in a folder of its own, with the sample playlist beside it.
        self.programs = {}
        for name, binary in (("this build", os.path.join(options.build, "chenglan")), ("against", options.against)):
            if binary:
                place = os.path.join(self.folder, name.replace(" ", "-"))
                os.makedirs(place)
                shutil.copy2(binary, os.path.join(place, "chenglan"))
                shutil.copy2(os.path.join(resources, "KXN.xml"), place)
                self.programs[name] = os.path.join(place, "chenglan")

    def clip_requests(self):
        return len([line for line in self.services.lines() if line.startswith("parse GET /clip.mp4")])

    def run_program(self, name):
        folder, home = self.fresh_folder("run")
        program = program_run.Program(self.programs[name], program_run.environment_for(home, self.services.hosts),
                                      folder)
        screen = ProgramScreen(self.desktop, program.pid)
        try:
            login_window = screen.wait_window(self.login.title, timeout=60)
            screen.type_into(login_window, self.login["AccountEdit"], "demo", delay=1)
            screen.type_into(login_window, self.login["PasswordEdit"], "demo", delay=1)
            click(*screen.screen_point(login_window, centre(self.login["LoginButton"])))
            main_window = screen.wait_window(self.main.title, other_than=(login_window,), timeout=60)
            before = self.clip_requests()
            screen.type_into(main_window, self.main["AddressEdit"], "http://media.example.com/clip.mp4", delay=1)
            click(*screen.screen_point(main_window, centre(self.main["PlayButton"])))
            if not wait_for(lambda: self.clip_requests() > before, 60):
                raise RuntimeError(f"{name}: the parse page did not ask for the clip")
            view = self.main["PlayerView"]
            x, y = screen.screen_point(main_window, (view.left, view.top))
            shown = self.desktop.picture(x, y, view.width, view.height).rgb
            if not wait_for(lambda: self.desktop.picture(x, y, view.width, view.height).rgb != shown, 60):
                raise RuntimeError(f"{name}: the clip does not move in the player view")
            time.sleep(WARM_UP)
            start, started = processor_seconds(program.pid), time.monotonic()
            time.sleep(self.options.seconds)
            end, ended = processor_seconds(program.pid), time.monotonic()
            share = {process: 100 * (end[process] - start.get(process, 0.0)) / (ended - started) for process in end}
            self.desktop.send_delete(main_window)
            program.wait(30)
            return share
        finally:
            program.kill()
            shutil.rmtree(folder, ignore_errors=True)


def add_own_options(parser):
    parser.add_argument("--against", help="another build's chenglan, run in the same rounds")
    parser.add_argument("--seconds", type=float, default=10.0, help="the stretch of playback measured")


def main():
    options = parse_options(5, add_own_options)
    bench = Bench(options)
    rounds = []
    try:
        for number in range(options.rounds):
            names = list(bench.programs)
            order = names[number % len(names):] + names[:number % len(names)]
            rounds.append({name: bench.run_program(name) for name in order})
            print(f"round {number + 1}: " + ", ".join(f"{name} {sum(rounds[-1][name].values()):.1f} %"
                                                      for name in names), flush=True)
    finally:
        bench.end()
    print(f"\n{len(rounds)} rounds of {options.seconds:g} s of playback; processor time in per cent of one core, "
          "min / median / max")
    for name in bench.programs:
        runs = [r[name] for r in rounds]
        print(f"  {name:<12} all processes   {spread([sum(run.values()) for run in runs], ' %', 1)}")
        for process in sorted({process for run in runs for process in run}):
            print(f"  {'':<12} {process:<15} {spread([run.get(process, 0.0) for run in runs], ' %', 1)}")


if __name__ == "__main__":
    main()
