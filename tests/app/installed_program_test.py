#!/usr/bin/env python3
"""End-to-end test of the installed program, as a shop installs and uses it.

  1. `cmake --install` puts the build into a fresh prefix; the desktop entry
     and the AppStream file pass their validators (when installed), the icon
     comes in every size.
  2. An ordinary user (nobody, when the test runs as root) starts the
     program the way the desktop entry says, under a virtual X server: the
     first start creates ~/.local/share/Veltrim with the delivered databases
     and print styles (the rest stays in the installation) and shows the
     login window; the next start logs in.
  3. veltrim-cli, as the same user and without --data-dir, imports receipts
     into that folder, checks it and prints a date range to one PDF, whose
     text pdftotext reads back.
  4. Nothing was written into the install prefix.

Run:  python3 tests/app/installed_program_test.py --build-dir build
"""

import argparse
import configparser
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import exit_and_restart_test as e2e  # noqa: E402

APP_ID = "cn.veltrim.ReceiptPrinter"
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]
DELIVERED = ["TP_datacfg8.1.db", "TP_gridcfg8.1.db", "TP_updatecfg8.1.db", "Print", "Print_bak", "Navigator",
             "Template", "TP_updatelog8.1.txt"]
# What becomes the user's own at the first start; the rest is read from the installation.
COPIED = ["TP_datacfg8.1.db", "TP_gridcfg8.1.db", "Print"]
HERE = os.path.dirname(os.path.abspath(__file__))
RECEIPTS_FIXTURE = os.path.join(HERE, "..", "data", "import", "receipts.xlsx")


class Failure(Exception):
    pass


def snapshot(folder):
    """Every path below folder with its size and modification time."""
    result = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            st = os.lstat(path)
            result[os.path.relpath(path, folder)] = (st.st_size, st.st_mtime_ns)
    return result


def ordinary_user():
    """(uid, gid) to run as: nobody when the test runs as root, else ourselves."""
    if os.getuid() != 0:
        return None
    entry = pwd.getpwnam("nobody")
    return entry.pw_uid, entry.pw_gid


def as_user(user):
    if not user:
        return None

    def switch():
        os.setgroups([])
        os.setgid(user[1])
        os.setuid(user[0])
    return switch


def chown_tree(folder, user):
    if not user:
        return
    if os.path.isfile(folder):
        os.chown(folder, user[0], user[1])
        return
    for root, dirs, files in os.walk(folder):
        for name in [root] + [os.path.join(root, n) for n in dirs + files]:
            os.chown(name, user[0], user[1])


class InstalledSession(e2e.Session):
    """A Session whose program is the installed one, run by an ordinary user
    with a home of its own."""

    def __init__(self, work_dir, prefix, user):
        self.name = "installed"
        self.dir = os.path.join(work_dir, "session")
        self.prefix = prefix
        self.user = user
        self.home = os.path.join(self.dir, "home")
        self.runtime_dir = os.path.join(self.dir, "runtime")
        self.app_dir = os.path.join(self.home, ".local", "share", "Veltrim")
        self.exe = os.path.join(prefix, "bin", "veltrim")
        self.xvfb = self.wm = self.program = self.display = self.a11y = None
        self.a11y_note = "message texts not read (the program runs as another user)"
        self.logs = []
        os.makedirs(self.runtime_dir, mode=0o700)
        os.makedirs(self.home)
        chown_tree(self.dir, user)

    def start_x(self):
        saved = e2e.a11y_launcher
        e2e.a11y_launcher = lambda: None
        try:
            super().start_x()
        finally:
            e2e.a11y_launcher = saved

    def user_env(self):
        env = self.base_env()
        env.update({"PATH": os.path.join(self.prefix, "bin") + os.pathsep + env.get("PATH", ""),
                    "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
                    "USER": "nobody" if self.user else env.get("USER", "")})
        env.pop("VELTRIM_DATA_DIR", None)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        return env

    def start_from_desktop_entry(self, exec_line):
        args = exec_line.split()
        self.program = subprocess.Popen(args, cwd=self.home, env=self.user_env(), stdin=subprocess.DEVNULL,
                                        stdout=self._log_file("program"), stderr=subprocess.STDOUT,
                                        preexec_fn=as_user(self.user))
        e2e.log("program pid %d" % self.program.pid)
        return self.program

    def cli(self, *args):
        r = subprocess.run(["veltrim-cli"] + list(args), cwd=self.home, env=self.user_env(), capture_output=True,
                           text=True, timeout=120, preexec_fn=as_user(self.user))
        e2e.log("veltrim-cli %s -> %d\n%s%s" % (" ".join(args), r.returncode, r.stdout, r.stderr))
        return r


def install(build_dir, prefix):
    r = subprocess.run(["cmake", "--install", build_dir, "--prefix", prefix], capture_output=True, text=True,
                       timeout=300)
    if r.returncode != 0:
        raise Failure("cmake --install failed: " + r.stderr.strip())
    share = os.path.join(prefix, "share")
    missing = [p for p in ["bin/veltrim", "bin/veltrim-cli"] + ["share/veltrim/" + d for d in DELIVERED]
               + ["share/applications/%s.desktop" % APP_ID, "share/metainfo/%s.metainfo.xml" % APP_ID,
                  "share/icons/hicolor/scalable/apps/%s.svg" % APP_ID]
               + ["share/icons/hicolor/%dx%d/apps/%s.png" % (n, n, APP_ID) for n in ICON_SIZES]
               if not os.path.exists(os.path.join(prefix, p))]
    if missing:
        raise Failure("the install lacks " + ", ".join(missing))
    notes = []
    desktop = os.path.join(share, "applications", APP_ID + ".desktop")
    metainfo = os.path.join(share, "metainfo", APP_ID + ".metainfo.xml")
    for tool, args in (("desktop-file-validate", [desktop]),
                       ("appstreamcli", ["validate", "--no-net", metainfo])):
        if not shutil.which(tool):
            notes.append(tool + " not installed")
            continue
        r = subprocess.run([tool] + args, capture_output=True, text=True, timeout=60)
        if r.returncode != 0 or (tool == "desktop-file-validate" and r.stdout.strip()):
            raise Failure("%s reports: %s%s" % (tool, r.stdout, r.stderr))
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(desktop, encoding="utf-8")
    section = entry["Desktop Entry"]
    if section.get("Name") != "Veltrim通用收据打印软件" or "Office;Finance;" not in section.get("Categories", ""):
        raise Failure("the desktop entry's Name or Categories are wrong")
    return section["Exec"], notes


def run(build_dir):
    missing = [t for t in e2e.REQUIRED_TOOLS + ["cmake", "pdftotext"] if not shutil.which(t)]
    if missing:
        print("skipped: missing %s" % ", ".join(missing))
        return 0
    work_dir = tempfile.mkdtemp(prefix="veltrim-installed-")
    os.chmod(work_dir, 0o755)
    prefix = os.path.join(work_dir, "prefix")
    user = ordinary_user()
    s = None
    ok = False
    try:
        exec_line, notes = install(build_dir, prefix)
        before = snapshot(prefix)
        s = InstalledSession(work_dir, prefix, user)
        s.start_x()

        # First start: the data folder appears, filled, and the login window shows.
        program = s.start_from_desktop_entry(exec_line)
        s.wait_caption(program.pid, e2e.LOGIN_CAPTION, 60)
        absent = [d for d in COPIED if not os.path.exists(os.path.join(s.app_dir, d))]
        if absent:
            raise Failure("the data folder %s lacks %s" % (s.app_dir, ", ".join(absent)))
        copied = [d for d in DELIVERED if d not in COPIED and os.path.exists(os.path.join(s.app_dir, d))]
        if copied:
            raise Failure("the data folder %s holds copies of the installation's %s" % (s.app_dir, ", ".join(copied)))
        leftovers = [n for n in os.listdir(s.app_dir) if ".part-" in n]
        if leftovers:
            raise Failure("work copies left in the data folder: %s" % leftovers)
        if user and os.stat(os.path.join(s.app_dir, "TP_datacfg8.1.db")).st_uid != user[0]:
            raise Failure("the data folder does not belong to the user")
        e2e._end_pid(program.pid)

        # The next start logs in (the administrator remembered, the company named).
        e2e.seed_data(os.path.join(s.app_dir, "TP_datacfg8.1.db"), "installed")
        program = s.start_from_desktop_entry(exec_line)
        e2e.log_in(s, program.pid)
        e2e._end_pid(program.pid)
        program.wait(10)

        # The command line on the same folder, found without --data-dir.
        workbook = os.path.join(s.home, "receipts.xlsx")
        shutil.copy(RECEIPTS_FIXTURE, workbook)
        chown_tree(workbook, user)
        r = s.cli("import", "receipts", workbook)
        if r.returncode != 0:
            raise Failure("veltrim-cli import failed: " + r.stderr)
        r = s.cli("check")
        if r.returncode != 0 or s.app_dir not in r.stdout:
            raise Failure("veltrim-cli check failed: %s%s" % (r.stdout, r.stderr))
        pdf = os.path.join(s.home, "收据.pdf")
        r = s.cli("print", "--from", "2026-11-01", "--to", "2026-12-31", "--style", "标准收据(有明细)", "--pdf", pdf)
        if r.returncode != 0:
            raise Failure("veltrim-cli print failed: " + r.stderr)
        text = subprocess.run(["pdftotext", "-enc", "UTF-8", pdf, "-"], capture_output=True, text=True).stdout
        if "杭州示例商行" not in text or "O'Neil贸易" not in text:
            raise Failure("the PDF lacks the imported receipts: " + text[:500])

        if snapshot(prefix) != before:
            changed = set(snapshot(prefix).items()) ^ set(before.items())
            raise Failure("something was written into the install prefix: %s" % sorted(changed)[:5])
        ok = True
        print("PASS installed program: data folder created, logged in, cli import/check/print on it%s"
              % ("; " + ", ".join(notes) if notes else ""))
    except Exception as e:
        shot = s.screenshot("failure") if s and s.display else None
        print("FAIL installed program: %s%s" % (e, " [screenshot %s]" % shot if shot else ""))
    finally:
        if s:
            s.close()
        if ok:
            shutil.rmtree(work_dir, ignore_errors=True)
        else:
            print("work folder kept: " + work_dir)
    return 0 if ok else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build-dir", default=os.path.join(HERE, "..", "..", "build"))
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()
    e2e.VERBOSE = args.verbose
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    return run(os.path.abspath(args.build_dir))


if __name__ == "__main__":
    sys.exit(main())
