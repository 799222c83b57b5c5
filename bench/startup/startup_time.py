#!/usr/bin/env python3
"""Start-up as a person sees it: from the moment the program is started until
its login dialog has been painted, beside a bare Qt dialog of the same title
started the same way. Both run on one Xvfb server; each prints the time of that
first paint (VELTRIM_FIRST_PAINT_PROBE) and ends there.

    python3 bench/startup/startup_time.py [--build build] [--data-dir DIR] [--runs 15]

Without --data-dir the program runs on a copy of the delivered databases.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


LOGIN_CAPTION = "系统登陆"


def first_paint(command, env):
    start = time.time_ns() // 1_000_000
    p = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60, text=True)
    for line in p.stdout.splitlines():
        if line.startswith("first-paint-ms "):
            return int(line.split()[1]) - start
    raise RuntimeError("%s painted no login dialog (status %d)" % (command[0], p.returncode))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--data-dir")
    parser.add_argument("--runs", type=int, default=15)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="veltrim-startup-")
    try:
        data = args.data_dir
        if not data:
            data = os.path.join(work, "data")
            shutil.copytree(os.path.join(build, "delivered"), data)
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                pass_fds=[write_fd], stderr=subprocess.DEVNULL)
        os.close(write_fd)
        display = os.read(read_fd, 16).decode().strip()
        env = dict(os.environ, DISPLAY=":" + display, QT_QPA_PLATFORM="xcb", VELTRIM_FIRST_PAINT_PROBE=LOGIN_CAPTION)
        program = [os.path.join(build, "bin", "veltrim"), "--data-dir", data]
        reference = [os.path.join(build, "bench", "startup_reference_dialog")]
        if not os.path.exists(reference[0]):
            reference = [os.path.join(build, "bin", "startup_reference_dialog")]
        # One start of each to warm the page cache.
        first_paint(program, env)
        first_paint(reference, env)
        ours, bare = [], []
        for _ in range(args.runs):
            ours.append(first_paint(program, env))
            bare.append(first_paint(reference, env))
        xvfb.terminate()
        o, b = statistics.median(ours), statistics.median(bare)
        print("start to first paint, median of %d: program %d ms, bare Qt dialog %d ms, ratio %.2f"
              % (args.runs, o, b, o / b))
        print("program runs: %s" % ours)
        print("bare runs:    %s" % bare)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
