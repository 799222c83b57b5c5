#!/usr/bin/env python3
"""End-to-end test of the program binary under a virtual X server.

It drives the real executable the way a person does (keys, clicks and the
window manager's close request) and checks two things:

  exit     after logging in, closing the main window asks "是否确定退出系统？"
           in a box titled "询问"; Yes ends the process with status 0 within a
           few seconds and leaves the exit backup
           自动备份数据/8.1_管理员_退出备份_YYYYMMDD_HHMMSS_data.bak behind.
  restart  "恢复数据" on the 工具 ribbon tab replaces the data database with a
           chosen backup, the old process ends with status 0 and exactly one
           new process starts from the same folder, on the restored data.
  server-refused
           a start on a PostgreSQL server that does not answer (--database)
           shows the reason in a box titled "提示" before any login window,
           and the program ends with status 1 once it is closed.
  second-start
           a second start on the same folder brings the running program's
           minimised window back with the focus, says so and ends with
           status 0; the window's WM_CLASS is the desktop entry's name.
  server-workstations
           on a throwaway PostgreSQL cluster of the test's own (initdb and
           pg_ctl in a temporary folder, 127.0.0.1 at a free port; the
           server runs as postgres when the test runs as root) set up with
           veltrim-cli server init: the program started with --database logs
           in, saves a receipt from its 无明细收据开单 window, opens 单据查询;
           veltrim-cli on another data folder (another workstation) imports a
           receipt into the same server, and the open register shows it by
           itself ("总记录：2", its customer and total); then the program
           exits with status 0. Skipped, saying why, without the PostgreSQL
           server programs.

Every case runs on a private copy of the program folder (which is also its
data folder and holds the single-instance lock), a private X server with
openbox and a private XDG_RUNTIME_DIR, so nothing collides with a program the
user runs.

The texts of the message boxes are read the way a screen reader reads them,
over AT-SPI on a private D-Bus, when dbus-daemon, gdbus and at-spi-bus-launcher
are installed; without them only the window titles are checked, and each case
says so.

The texts of the program's own windows are read the same way, and the
server case presses buttons and fills fields through AT-SPI too.

Run:  python3 tests/app/exit_and_restart_test.py --bin-dir build/bin
Needs Xvfb, openbox, xdotool, wmctrl, xwininfo and the sqlcipher shell; without
them the test says why and ends with "0 passed, 0 failed".
"""

import argparse
import ast
import ctypes
import ctypes.util
import datetime
import os
import pwd
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import uuid
import zipfile
import zlib

DB_KEY = "mivepra"
DATA_DB = "TP_datacfg8.1.db"
PROGRAM_FILES = ["TP_datacfg8.1.db", "TP_gridcfg8.1.db", "TP_updatecfg8.1.db"]
PROGRAM_FOLDERS = ["Print", "Print_bak", "Navigator"]
OPTIONAL_FILES = ["自述文件.txt"]
BACKUP_FOLDER = "自动备份数据"
OPERATOR = "管理员"
COMPANY = "测试商店"
SCREEN_W, SCREEN_H = 1280, 800

# The desktop entry's file name, the windows' class and the icon's name.
DESKTOP_ID = "cn.veltrim.ReceiptPrinter"

# Window captions (before Qt's " — <program name>" suffix).
LOGIN_CAPTION = "系统登陆"
QUESTION_CAPTION = "询问"
INFO_CAPTION = "提示"
RESTORE_CAPTION = "恢复数据"
DIALOG_CAPTIONS = (LOGIN_CAPTION, QUESTION_CAPTION, INFO_CAPTION, RESTORE_CAPTION, "备份数据")

# Where 恢复数据 sits on the ribbon: the third tab (基础数据, 业务, 工具, 窗口, 帮助)
# holds 我的设置 打印配置 | 备份数据 恢复数据 压缩数据 | 刷新主键值 刷新首拼码
# 刷新电脑时间 | 安装目录 错误日志 计算器.
RIBBON_TAB_COUNT = 5
TOOLS_TAB_INDEX = 2
TOOLS_BUTTON_COUNT = 11
RESTORE_BUTTON_INDEX = 3

REQUIRED_TOOLS = ["Xvfb", "openbox", "xdotool", "wmctrl", "xwininfo", "sqlcipher"]
# With these the texts of the message boxes are read as a screen reader reads them.
A11Y_TOOLS = ["dbus-daemon", "gdbus"]
A11Y_LAUNCHERS = ["/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher",
                  "/usr/lib/at-spi2/at-spi-bus-launcher"]

VERBOSE = False


class CaseFailure(Exception):
    pass


class CaseSkipped(Exception):
    """The case cannot run on this machine; the message says why."""


def log(msg):
    if VERBOSE:
        print("   . " + msg, flush=True)


def wait_until(predicate, timeout, interval=0.1):
    """Polls predicate until it returns something truthy; returns that or None."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= end:
            return None
        time.sleep(interval)


# ----------------------------------------------------------------------------
# Databases (through the sqlcipher shell)

def sqlcipher(db_file, sql):
    """Runs sql on an encrypted database; returns the output lines."""
    # The program's databases use 4 KiB pages (SQLCipher 3 layout); a SQLCipher 4
    # shell needs the compatibility switch to read them.
    headers = [
        "PRAGMA key='%s';\nPRAGMA cipher_page_size=4096;\n" % DB_KEY,
        "PRAGMA key='%s';\nPRAGMA cipher_compatibility=3;\nPRAGMA cipher_page_size=4096;\n" % DB_KEY,
    ]
    errors = []
    for header in headers:
        r = subprocess.run(["sqlcipher", "-batch", db_file], input=header + sql + "\n", capture_output=True,
                           text=True, timeout=30)
        if r.returncode == 0 and "Error" not in r.stderr:
            return [line for line in r.stdout.splitlines() if line != "ok"]
        errors.append(r.stderr.strip())
    raise CaseFailure("sqlcipher failed on %s: %s" % (db_file, " / ".join(errors)))


def sql_text(value):
    return "'" + value.replace("'", "''") + "'"


def read_marker(db_file):
    rows = sqlcipher(db_file, "select remark from xt_userinfo order by userinfoid limit 1;")
    return rows[0] if rows else None


def seed_data(db_file, marker):
    """The remembered operator is the administrator (no password), the company
    name no longer asks for the company dialog, and the marker is set."""
    sqlcipher(db_file, "delete from xt_userloginpwd;\n"
                       "insert into xt_userloginpwd(name, pwd) values(%s, '');\n"
                       "update xt_userinfo set username=%s, remark=%s;"
              % (sql_text(OPERATOR), sql_text(COMPANY), sql_text(marker)))
    rows = sqlcipher(db_file, "select name from xt_userloginpwd; select count(*) from xt_userinfo where remark=%s;"
                     % sql_text(marker))
    if rows != [OPERATOR, "1"]:
        raise CaseFailure("seeding %s did not take: %r" % (db_file, rows))


def set_marker(db_file, marker):
    sqlcipher(db_file, "update xt_userinfo set remark=%s;" % sql_text(marker))
    if read_marker(db_file) != marker:
        raise CaseFailure("could not set the marker in " + db_file)


# ----------------------------------------------------------------------------
# Program folder

def copy_stable(src, dst):
    """Copies a file that a build may be rewriting: retries until the source
    stayed unchanged during the copy."""
    for _ in range(20):
        before = os.stat(src)
        if time.time() - before.st_mtime >= 2:
            shutil.copy2(src, dst)
            after = os.stat(src)
            if (before.st_size, before.st_mtime_ns) == (after.st_size, after.st_mtime_ns):
                return
        time.sleep(1)
    raise CaseFailure("%s keeps changing (a build is writing it?)" % src)


def make_program_folder(bin_dir, app_dir):
    os.makedirs(app_dir)
    copy_stable(os.path.join(bin_dir, "veltrim"), os.path.join(app_dir, "veltrim"))
    os.chmod(os.path.join(app_dir, "veltrim"), 0o755)
    for name in PROGRAM_FILES:
        copy_stable(os.path.join(bin_dir, name), os.path.join(app_dir, name))
        wal = os.path.join(bin_dir, name + "-wal")
        if os.path.exists(wal):
            shutil.copy2(wal, os.path.join(app_dir, name + "-wal"))
    for name in OPTIONAL_FILES:
        if os.path.exists(os.path.join(bin_dir, name)):
            shutil.copy2(os.path.join(bin_dir, name), os.path.join(app_dir, name))
    for name in PROGRAM_FOLDERS:
        shutil.copytree(os.path.join(bin_dir, name), os.path.join(app_dir, name))


# ----------------------------------------------------------------------------
# X11 helpers (screenshots through libX11 with ctypes)

class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


def _libx11():
    x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    vp, ul = ctypes.c_void_p, ctypes.c_ulong
    x.XOpenDisplay.restype = vp
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ul
    x.XDefaultRootWindow.argtypes = [vp]
    x.XDisplayWidth.argtypes = [vp, ctypes.c_int]
    x.XDisplayHeight.argtypes = [vp, ctypes.c_int]
    x.XGetImage.restype = ctypes.POINTER(_XImage)
    x.XGetImage.argtypes = [vp, ul, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ul, ctypes.c_int]
    x.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
    x.XCloseDisplay.argtypes = [vp]
    return x


class Screenshot:
    """The whole screen as RGB rows."""

    def __init__(self, display):
        x = _libx11()
        d = x.XOpenDisplay(display.encode())
        if not d:
            raise CaseFailure("cannot open display " + display + " for a screenshot")
        try:
            w, h = x.XDisplayWidth(d, 0), x.XDisplayHeight(d, 0)
            img = x.XGetImage(d, x.XDefaultRootWindow(d), 0, 0, w, h, 0xFFFFFFFF, 2)  # ZPixmap
            if not img:
                raise CaseFailure("XGetImage failed")
            try:
                im = img.contents
                if im.bits_per_pixel != 32:
                    raise CaseFailure("unexpected screen format: %d bits per pixel" % im.bits_per_pixel)
                raw = ctypes.string_at(im.data, im.bytes_per_line * h)
                bpl = im.bytes_per_line
            finally:
                x.XDestroyImage(img)
        finally:
            x.XCloseDisplay(d)
        self.width, self.height = w, h
        self.rows = []
        for y in range(h):
            line = raw[y * bpl:y * bpl + w * 4]
            rgb = bytearray(w * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
            self.rows.append(bytes(rgb))

    def pixel(self, x, y):
        r = self.rows[y]
        return r[3 * x], r[3 * x + 1], r[3 * x + 2]

    def save_png(self, path):
        def chunk(tag, data):
            body = tag + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        raw = b"".join(b"\x00" + r for r in self.rows)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def column_runs(shot, x0, x1, y0, y1, test, merge_gap, min_width):
    """Horizontal extents [start, end) of the columns in x0..x1 holding a pixel
    that passes test within rows y0..y1; runs closer than merge_gap are joined."""
    hits = []
    for x in range(max(0, x0), min(shot.width, x1)):
        if any(test(*shot.pixel(x, y)) for y in range(max(0, y0), min(shot.height, y1))):
            hits.append(x)
    runs = []
    for x in hits:
        if runs and x - runs[-1][1] <= merge_gap:
            runs[-1][1] = x + 1
        else:
            runs.append([x, x + 1])
    return [(a, b) for a, b in runs if b - a >= min_width]


def is_text(r, g, b):
    return max(r, g, b) < 110


def is_coloured(r, g, b):
    return max(r, g, b) - min(r, g, b) > 90


def is_drawn(r, g, b):
    """A pixel of an icon on the light ribbon: coloured, or dark (the grey icons)."""
    return is_coloured(r, g, b) or max(r, g, b) < 215


# ----------------------------------------------------------------------------
# Virtual X server, window manager and the program

class Session:
    """One Xvfb with openbox, a program folder and the program processes
    started in it; close() ends all of them."""

    def __init__(self, work_dir, bin_dir, name):
        self.name = name
        self.bin_dir = bin_dir
        self.dir = os.path.join(work_dir, name)
        self.app_dir = os.path.join(self.dir, "app")
        self.exe = os.path.join(self.app_dir, "veltrim")
        self.runtime_dir = os.path.join(self.dir, "runtime")
        self.home = os.path.join(self.dir, "home")
        self.xvfb = None
        self.wm = None
        self.program = None
        self.display = None
        self.a11y = None
        self.a11y_note = None
        self.logs = []
        os.makedirs(self.dir)
        os.makedirs(self.runtime_dir, mode=0o700)
        os.makedirs(self.home)
        make_program_folder(bin_dir, self.app_dir)

    # -- processes --------------------------------------------------------

    def _log_file(self, name):
        f = open(os.path.join(self.dir, name + ".log"), "wb")
        self.logs.append(f)
        return f

    def start_x(self):
        read_fd, write_fd = os.pipe()
        try:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % (SCREEN_W, SCREEN_H),
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_fd,), stdout=self._log_file("xvfb"), stderr=subprocess.STDOUT,
                start_new_session=True)
        finally:
            os.close(write_fd)
        number = b""
        end = time.monotonic() + 15
        os.set_blocking(read_fd, False)
        while time.monotonic() < end and not number.endswith(b"\n"):
            try:
                chunk = os.read(read_fd, 32)
            except BlockingIOError:
                chunk = None
            if chunk == b"":
                break
            if chunk:
                number += chunk
            elif self.xvfb.poll() is not None:
                break
            else:
                time.sleep(0.05)
        os.close(read_fd)
        if not number.strip().isdigit():
            raise CaseFailure("Xvfb did not start (see %s/xvfb.log)" % self.dir)
        self.display = ":" + number.strip().decode()
        log("Xvfb on " + self.display)
        self.wm = subprocess.Popen(["openbox"], env=self.env(), stdout=self._log_file("openbox"),
                                   stderr=subprocess.STDOUT, start_new_session=True)
        if not wait_until(lambda: self.run(["wmctrl", "-m"], check=False).returncode == 0, 15, 0.2):
            raise CaseFailure("openbox did not come up on " + self.display)
        launcher = a11y_launcher()
        if not launcher:
            self.a11y_note = "message texts not read (no dbus-daemon, gdbus or at-spi-bus-launcher)"
            return
        try:
            a11y = A11y(self)
            self.a11y = a11y
            a11y.start(launcher)
        except CaseFailure as e:
            self.a11y.close()
            self.a11y = None
            self.a11y_note = "message texts not read (%s)" % e

    def env(self):
        env = self.base_env()
        return self.a11y.env(env) if self.a11y else env

    def base_env(self):
        env = dict(os.environ)
        env.pop("VELTRIM_DB_PASSWORD", None)
        env.pop("WAYLAND_DISPLAY", None)
        env.update({
            "DISPLAY": self.display,
            "QT_QPA_PLATFORM": "xcb",
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
        })
        if not env.get("LANG") and not env.get("LC_ALL"):
            env["LANG"] = "C.UTF-8"
        return env

    def run(self, args, check=True, timeout=20):
        r = subprocess.run(args, env=self.env(), capture_output=True, text=True, timeout=timeout)
        if check and r.returncode != 0:
            raise CaseFailure("%s failed (%d): %s" % (" ".join(args), r.returncode, r.stderr.strip()))
        return r

    def start_program(self, args=()):
        self.program = subprocess.Popen([self.exe] + list(args), cwd=self.dir, env=self.env(), stdin=subprocess.DEVNULL,
                                        stdout=self._log_file("program"), stderr=subprocess.STDOUT)
        log("program pid %d" % self.program.pid)
        return self.program

    def program_pids(self):
        """Every live process running this folder's executable."""
        pids = []
        target = os.path.realpath(self.exe)
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                if os.path.realpath(os.readlink("/proc/%s/exe" % entry)) != target:
                    continue
                with open("/proc/%s/stat" % entry) as f:
                    state = f.read().rsplit(")", 1)[1].split()[0]
            except OSError:
                continue
            if state != "Z":
                pids.append(int(entry))
        return sorted(pids)

    def close(self):
        for pid in self.program_pids():
            _end_pid(pid)
        if self.program and self.program.poll() is None:
            _end_popen(self.program)
        if self.a11y:
            self.a11y.close()
        for p in (self.wm, self.xvfb):
            if p and p.poll() is None:
                _end_popen(p)
        for f in self.logs:
            f.close()
        self.logs = []

    # -- windows ----------------------------------------------------------

    def windows(self):
        """Managed top-level windows: (id, pid, x, y, w, h, title)."""
        r = self.run(["wmctrl", "-lpG"], check=False, timeout=10)
        result = []
        for line in r.stdout.splitlines():
            parts = line.split(None, 8)
            if len(parts) < 8:
                continue
            title = parts[8] if len(parts) > 8 else ""
            try:
                result.append((int(parts[0], 16), int(parts[2]), int(parts[3]), int(parts[4]), int(parts[5]),
                               int(parts[6]), title))
            except ValueError:
                continue
        return result

    def describe_windows(self):
        return "; ".join("%s pid %d %dx%d" % (w[6] or "(untitled)", w[1], w[4], w[5]) for w in self.windows()) \
            or "(no windows)"

    def find_caption(self, pid, caption):
        for w in self.windows():
            if w[1] == pid and (w[6] == caption or w[6].startswith(caption + " ")):
                return w
        return None

    def wait_caption(self, pid, caption, timeout):
        w = wait_until(lambda: self.find_caption(pid, caption), timeout)
        if not w:
            raise CaseFailure("no window '%s' of process %d within %g s; windows: %s"
                              % (caption, pid, timeout, self.describe_windows()))
        return w

    def main_window(self, pid):
        """The maximized main window: the process's wide window that is none of its dialogs."""
        for w in self.windows():
            if w[1] == pid and w[4] >= SCREEN_W * 0.8 and not w[6].startswith(DIALOG_CAPTIONS):
                return w
        return None

    def dialogs(self, pid):
        return [w for w in self.windows() if w[1] == pid and w[6].startswith(DIALOG_CAPTIONS)]

    def activate(self, window_id):
        """Gives the window the keyboard focus, as a click on it would."""
        def active():
            r = self.run(["xdotool", "getactivewindow"], check=False, timeout=10)
            return r.returncode == 0 and r.stdout.strip() == str(window_id)

        for _ in range(3):
            self.run(["wmctrl", "-i", "-a", hex(window_id)], check=False, timeout=10)
            if wait_until(active, 3):
                return
        raise CaseFailure("window 0x%x does not take the focus; windows: %s" % (window_id, self.describe_windows()))

    def key(self, *keys):
        self.run(["xdotool", "key", "--delay", "60"] + list(keys))

    def type_text(self, text):
        self.run(["xdotool", "type", "--delay", "40", text], timeout=60)

    def click(self, x, y):
        self.run(["xdotool", "mousemove", "--sync", str(x), str(y)])
        time.sleep(0.2)
        self.run(["xdotool", "click", "1"])

    def expect_text(self, pid, caption, expected):
        """Checks that the window titled caption shows the text expected (a
        line of a label or a button); returns False when texts cannot be read."""
        if not self.a11y:
            return False
        texts = []

        def shown():
            texts[:] = self.a11y.texts(pid, caption) or []
            return any(expected in t.split("\n") for t in texts)

        if not wait_until(shown, 5, 0.3):
            self.screenshot("text-" + caption)
            raise CaseFailure("the '%s' box does not show '%s'; it shows %s" % (caption, expected, texts))
        return True

    def client_geometry(self, window_id):
        r = self.run(["xwininfo", "-id", hex(window_id)])
        def field(name):
            m = re.search(r"^\s*%s:\s*(-?\d+)" % re.escape(name), r.stdout, re.M)
            if not m:
                raise CaseFailure("xwininfo gives no '%s' for 0x%x" % (name, window_id))
            return int(m.group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))

    def screenshot(self, name):
        """Saves the screen as <case folder>/<name>.png; returns the path (or None)."""
        try:
            path = os.path.join(self.dir, name + ".png")
            Screenshot(self.display).save_png(path)
            return path
        except Exception as e:  # a missing screenshot must not hide the real failure
            log("screenshot failed: %s" % e)
            return None

# ----------------------------------------------------------------------------
# Accessibility (AT-SPI over a private D-Bus): reads the texts of message boxes

def a11y_launcher():
    if any(not shutil.which(t) for t in A11Y_TOOLS):
        return None
    return next((p for p in A11Y_LAUNCHERS if os.access(p, os.X_OK)), None)


class A11y:
    """A private session bus with the AT-SPI bus and registry on it. The
    program started with env() exports its widgets there."""

    def __init__(self, session):
        self.session = session
        self.bus = None
        self.launcher = None
        self.address = None
        self.a11y_address = None
        self.names = {}

    def start(self, launcher):
        s = self.session
        socket = os.path.join(s.dir, "session_bus")
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1", "--address=unix:path=" + socket],
            stdout=subprocess.PIPE, stderr=s._log_file("dbus"), start_new_session=True)
        line = _read_line(self.bus.stdout, 10)
        if not line.startswith("unix:"):
            raise CaseFailure("the private D-Bus did not start")
        self.address = line.strip()
        env = self.env(s.base_env())
        self.launcher = subprocess.Popen([launcher, "--launch-immediately"], env=env, stdout=s._log_file("at-spi"),
                                         stderr=subprocess.STDOUT, start_new_session=True)

        def a11y_bus():
            r = self._gdbus(["--address", self.address], "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress")
            m = re.match(r"\('([^']+)',\)", r or "")
            return m.group(1) if m else None

        self.a11y_address = wait_until(a11y_bus, 15, 0.2)
        if not self.a11y_address:
            raise CaseFailure("the AT-SPI bus did not start")
        log("AT-SPI bus " + self.a11y_address)

    def env(self, env):
        env = dict(env)
        env.update({"DBUS_SESSION_BUS_ADDRESS": self.address, "QT_ACCESSIBILITY": "1",
                    "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        return env

    def close(self):
        for p in (self.launcher, self.bus):
            if p and p.poll() is None:
                _end_popen(p)
        if self.bus and self.bus.stdout:
            self.bus.stdout.close()

    def _gdbus(self, bus, dest, path, method, *args):
        try:
            r = subprocess.run(["gdbus", "call"] + bus + ["--dest", dest, "--object-path", path, "--method", method]
                               + list(args), capture_output=True, text=True, timeout=10,
                               env=self.session.base_env())
        except subprocess.TimeoutExpired:
            return None
        return r.stdout.strip() if r.returncode == 0 else None

    def _call(self, dest, path, method, *args):
        return self._gdbus(["--address", self.a11y_address], dest, path, method, *args)

    def _app(self, pid):
        """The program's connection on the AT-SPI bus."""
        if pid in self.names:
            return self.names[pid]
        names = re.findall(r"'(:[0-9.]+)'", self._call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                         "org.freedesktop.DBus.ListNames") or "")
        for name in names:
            owner = self._call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus.GetConnectionUnixProcessID", name)
            if owner == "(uint32 %d,)" % pid:
                self.names[pid] = name
                return name
        return None

    def _children(self, app, path):
        return re.findall(r"'(/org/a11y/atspi/accessible/[^']+)'",
                          self._call(app, path, "org.a11y.atspi.Accessible.GetChildren") or "")

    def _name(self, app, path):
        r = self._call(app, path, "org.freedesktop.DBus.Properties.Get", "org.a11y.atspi.Accessible", "Name")
        m = re.match(r"^\(<(.*)>,\)$", r or "", re.S)
        if not m:
            return None
        try:
            return ast.literal_eval(m.group(1))
        except (ValueError, SyntaxError):
            return m.group(1)

    def texts(self, pid, caption):
        """The names of everything inside the program's window titled caption
        (the labels and buttons of a message box), or None when not found."""
        app = self._app(pid)
        if not app:
            return None
        for window in self._children(app, "/org/a11y/atspi/accessible/root"):
            if self._name(app, window) != caption:
                continue
            found, todo = [], self._children(app, window)
            while todo and len(found) < 200:
                path = todo.pop(0)
                name = self._name(app, path)
                if name:
                    found.append(name)
                todo.extend(self._children(app, path))
            return found
        return None


    def _role(self, app, path):
        r = self._call(app, path, "org.a11y.atspi.Accessible.GetRoleName")
        m = re.match(r"^\('(.*)',\)$", r or "")
        return m.group(1) if m else ""

    def tree(self, pid, caption, into_tables=False, limit=1500):
        """(path, name, role) of everything inside the program's window whose
        name starts with caption, in reading order (a label before the field
        beside it); the cells of tables only with into_tables. None when the
        window is not there."""
        app = self._app(pid)
        if not app:
            return None
        for window in self._children(app, "/org/a11y/atspi/accessible/root"):
            if not (self._name(app, window) or "").startswith(caption):
                continue
            found, todo = [], self._children(app, window)
            while todo and len(found) < limit:
                path = todo.pop(0)
                role = self._role(app, path)
                found.append((path, self._name(app, path) or "", role))
                if role != "table" or into_tables:
                    todo[:0] = self._children(app, path)
            return found
        return None

    def press(self, pid, path):
        """Runs the first action (press, click) of an accessible."""
        if self._call(self._app(pid), path, "org.a11y.atspi.Action.DoAction", "0") is None:
            raise CaseFailure("the accessible %s takes no action" % path)

    def set_text(self, pid, path, text):
        """Puts text into an editable field, as an on-screen keyboard does."""
        quoted = "'" + text.replace("\\", "\\\\").replace("'", "\\'") + "'"
        if self._call(self._app(pid), path, "org.a11y.atspi.EditableText.SetTextContents", quoted) is None:
            raise CaseFailure("the field %s takes no text" % path)

    def name_of(self, pid, path):
        return self._name(self._app(pid), path)


def _read_line(stream, timeout):
    end = time.monotonic() + timeout
    data = b""
    while time.monotonic() < end and not data.endswith(b"\n"):
        ready, _, _ = select.select([stream], [], [], 0.2)
        if ready:
            chunk = os.read(stream.fileno(), 256)
            if not chunk:
                break
            data += chunk
    return data.decode(errors="replace")


def _end_pid(pid):
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    end = time.monotonic() + 5
    while time.monotonic() < end:
        try:
            os.kill(pid, 0)
            with open("/proc/%d/stat" % pid) as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    return
        except (ProcessLookupError, FileNotFoundError):
            return
        time.sleep(0.1)
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def _end_popen(p):
    p.terminate()
    try:
        p.wait(5)
    except subprocess.TimeoutExpired:
        p.kill()
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            pass


# ----------------------------------------------------------------------------
# Steps a person takes

def log_in(s, pid):
    """Logs in as the remembered administrator; returns the main window."""
    login = s.wait_caption(pid, LOGIN_CAPTION, 30)
    s.activate(login[0])
    # The dialog first reads the remembered operator and ignores Return while it
    # does so; a person presses Return again until the main window shows.
    main = None
    for attempt in range(6):
        time.sleep(0.5)
        if s.find_caption(pid, LOGIN_CAPTION):
            s.activate(s.find_caption(pid, LOGIN_CAPTION)[0])
            s.key("Return")
        main = wait_until(lambda: s.main_window(pid), 5)
        if main:
            break
        if s.find_caption(pid, INFO_CAPTION):
            s.screenshot("login-refused")
            raise CaseFailure("logging in as %s was refused (a '提示' box appeared)" % OPERATOR)
    if not main:
        s.screenshot("login-failed")
        raise CaseFailure("no main window after logging in; windows: " + s.describe_windows())
    # Loading the main window runs a task that holds the input; wait until only
    # the main window is left.
    if not wait_until(lambda: not s.dialogs(pid) and len([w for w in s.windows() if w[1] == pid]) == 1, 20):
        raise CaseFailure("the main window does not settle; windows: " + s.describe_windows())
    log("logged in, main window 0x%x '%s'" % (main[0], main[6]))
    return main


def request_close(s, pid, main):
    """Asks the window manager to close the main window; returns the question box."""
    # A close request that arrives while a task holds the input is dropped by
    # the program, so a person clicks the close button again.
    for attempt in range(4):
        s.run(["wmctrl", "-i", "-c", hex(main[0])])
        box = wait_until(lambda: s.find_caption(pid, QUESTION_CAPTION), 5)
        if box:
            return box
        log("no question after close request %d" % (attempt + 1))
    s.screenshot("no-exit-question")
    raise CaseFailure("closing the main window brought up no '%s' box; windows: %s"
                      % (QUESTION_CAPTION, s.describe_windows()))


def exit_with_yes(s, program, main, timeout):
    """Closes the main window, answers "是否确定退出系统？" with Yes and waits
    for the program to end with status 0."""
    box = request_close(s, program.pid, main)
    if program.poll() is not None:
        raise CaseFailure("the program ended before the exit question was answered")
    s.expect_text(program.pid, QUESTION_CAPTION, "是否确定退出系统？")
    time.sleep(0.5)
    s.activate(box[0])
    s.key("y")
    try:
        status = program.wait(timeout)
    except subprocess.TimeoutExpired:
        s.screenshot("still-running")
        raise CaseFailure("the program is still running %d s after answering Yes; windows: %s"
                          % (timeout, s.describe_windows()))
    if status != 0:
        raise CaseFailure("the program ended with status %d" % status)


def open_restore_command(s, pid, main):
    """Clicks 恢复数据 on the 工具 ribbon tab."""
    cx, cy, cw, _ = s.client_geometry(main[0])
    # Tab captions are dark text in the top band of the window (the blue 系统
    # button before them is not).
    found = []

    def tab_captions():
        found[:] = column_runs(Screenshot(s.display), cx, cx + cw, cy + 4, cy + 24, is_text, merge_gap=6,
                               min_width=8)
        return len(found) == RIBBON_TAB_COUNT

    if not wait_until(tab_captions, 5, 0.3):
        s.screenshot("ribbon-tabs")
        raise CaseFailure("expected %d ribbon tab captions, found %d at %s"
                          % (RIBBON_TAB_COUNT, len(found), found))
    tabs = list(found)
    a, b = tabs[TOOLS_TAB_INDEX]
    s.click((a + b) // 2, cy + 14)
    time.sleep(0.5)

    # The command buttons show an icon each in one row below the tabs.
    def buttons():
        shot = Screenshot(s.display)
        found = column_runs(shot, cx, cx + cw, cy + 40, cy + 68, is_drawn, merge_gap=4, min_width=12)
        return found if len(found) == TOOLS_BUTTON_COUNT else None

    icons = wait_until(buttons, 5, 0.3)
    if not icons:
        s.screenshot("ribbon-tools")
        raise CaseFailure("the 工具 tab does not show its %d command buttons" % TOOLS_BUTTON_COUNT)
    a, b = icons[RESTORE_BUTTON_INDEX]
    s.click((a + b) // 2, cy + 54)


# ----------------------------------------------------------------------------
# Cases

def case_exit(s):
    s.start_x()
    seed_data(os.path.join(s.app_dir, DATA_DB), "exit-" + uuid.uuid4().hex[:8])
    days = {datetime.date.today()}
    program = s.start_program()
    main = log_in(s, program.pid)

    exit_with_yes(s, program, main, 20)
    days.add(datetime.date.today())
    left = s.program_pids()
    if left:
        raise CaseFailure("program processes still run after the exit: %s" % left)

    folder = os.path.join(s.app_dir, BACKUP_FOLDER)
    # Named by the day and time of the exit: 8.1_<operator>_退出备份_yyyyMMdd_HHmmss_data.bak.
    expected = ["8.1_%s_退出备份_%s_" % (OPERATOR, d.strftime("%Y%m%d")) for d in sorted(days)]
    present = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    backups = [name for name in present for prefix in expected
               if name.startswith(prefix) and re.fullmatch(r"\d{6}(_\d+)?_data\.bak", name[len(prefix):])]
    if not backups:
        raise CaseFailure("no exit backup %s in %s (found: %s)" % (expected[0], folder, present or "nothing"))
    # The backup is a copy of the data the program was running on.
    backup = os.path.join(folder, backups[0])
    company = sqlcipher(backup, "select username from xt_userinfo;")
    if company != [COMPANY]:
        raise CaseFailure("the exit backup does not hold the live data (company %r)" % company)
    return with_note(s, "exit status 0, backup %s/%s" % (BACKUP_FOLDER, backups[0]))


def case_restart(s):
    s.start_x()
    data = os.path.join(s.app_dir, DATA_DB)
    tag = uuid.uuid4().hex[:8]
    saved_marker, live_marker = "backup-" + tag, "live-" + tag
    seed_data(data, saved_marker)
    backup = os.path.join(s.dir, "b", "backup_data.bak")
    os.makedirs(os.path.dirname(backup))
    if os.path.exists(data + "-wal"):
        raise CaseFailure("the seeded database still has a WAL file")
    shutil.copy2(data, backup)
    set_marker(data, live_marker)
    if read_marker(backup) != saved_marker:
        raise CaseFailure("the backup copy does not hold its marker")

    program = s.start_program()
    main = log_in(s, program.pid)
    open_restore_command(s, program.pid, main)

    opened = wait_until(lambda: s.dialogs(program.pid), 10)
    question = s.find_caption(program.pid, INFO_CAPTION)
    if not question:
        s.screenshot("restore-question")
        raise CaseFailure("恢复数据 brought up no '%s' box; windows: %s"
                          % (INFO_CAPTION, s.describe_windows() if opened else "(no dialog)"))
    s.expect_text(program.pid, INFO_CAPTION, "数据更新将会覆盖现有所有数据，确定继续吗？")
    time.sleep(0.5)
    s.activate(question[0])
    # Cancel is the default: Tab moves on to OK.
    s.key("Tab")
    time.sleep(0.2)
    s.key("space")
    dialog = s.wait_caption(program.pid, RESTORE_CAPTION, 10)
    if s.find_caption(program.pid, INFO_CAPTION):
        raise CaseFailure("the restore question is still open beside the file dialog")
    time.sleep(0.7)
    s.activate(dialog[0])
    s.type_text(backup)
    time.sleep(0.3)
    s.key("Return")

    done = s.wait_caption(program.pid, INFO_CAPTION, 20)
    if s.find_caption(program.pid, RESTORE_CAPTION):
        s.screenshot("file-dialog-open")
        raise CaseFailure("the file dialog is still open after Return")
    s.expect_text(program.pid, INFO_CAPTION, "恢复成功！系统将重启！")
    time.sleep(0.5)
    s.activate(done[0])
    s.key("Return")
    try:
        status = program.wait(20)
    except subprocess.TimeoutExpired:
        s.screenshot("restore-not-restarted")
        raise CaseFailure("the program did not end after the restore message (a refusal instead of "
                          "'恢复成功！系统将重启！'?); windows: " + s.describe_windows())
    if status != 0:
        raise CaseFailure("the restoring process ended with status %d" % status)

    # The new process shows its login dialog.
    def new_login():
        for pid in s.program_pids():
            if s.find_caption(pid, LOGIN_CAPTION):
                return pid
        return None

    new_pid = wait_until(new_login, 30, 0.2)
    if not new_pid:
        s.screenshot("no-new-process")
        raise CaseFailure("no new program process with a login dialog after the restore; processes %s; "
                          "windows: %s" % (s.program_pids(), s.describe_windows()))
    # Give a second start (if any) the time to show up, then count.
    time.sleep(2)
    pids = s.program_pids()
    if pids != [new_pid]:
        raise CaseFailure("expected exactly one program process (%d), found %s" % (new_pid, pids))
    if os.path.realpath(os.readlink("/proc/%d/exe" % new_pid)) != os.path.realpath(s.exe):
        raise CaseFailure("the new process does not run from the program folder")
    logins = [w for w in s.windows() if w[6].startswith(LOGIN_CAPTION)]
    if len(logins) != 1:
        raise CaseFailure("expected one login dialog, found %d" % len(logins))

    marker = read_marker(data)
    if marker != saved_marker:
        raise CaseFailure("the data after the restart holds %r, not the restored %r" % (marker, saved_marker))
    # The data that was replaced is kept in the backup folder.
    folder = os.path.join(s.app_dir, BACKUP_FOLDER)
    kept = [n for n in (os.listdir(folder) if os.path.isdir(folder) else [])
            if re.fullmatch(r"8\.1_%s_恢复前备份_\d{8}_\d{6}(_\d+)?_data\.bak" % OPERATOR, n)]
    if len(kept) != 1:
        raise CaseFailure("expected one copy of the replaced data in %s, found %s" % (BACKUP_FOLDER, kept))
    if read_marker(os.path.join(folder, kept[0])) != live_marker:
        raise CaseFailure("the kept copy %s does not hold the replaced data" % kept[0])

    _end_pid(new_pid)
    return with_note(s, "old process status 0, one new process %d, restored marker read back" % new_pid)


def case_server_refused(s):
    s.start_x()
    program = s.start_program(["--database", "postgresql://veltrim@127.0.0.1:1/none?connect_timeout=2"])
    box = s.wait_caption(program.pid, INFO_CAPTION, 30)
    if s.find_caption(program.pid, LOGIN_CAPTION):
        raise CaseFailure("the login window opened beside the refusal")
    s.expect_text(program.pid, INFO_CAPTION, "无法连接到数据库服务器：服务器未运行、地址或端口不对，或网络不通。")
    s.activate(box[0])
    s.key("Return")
    try:
        status = program.wait(20)
    except subprocess.TimeoutExpired:
        s.screenshot("still-running")
        raise CaseFailure("the program still runs 20 s after the refusal was closed; windows: "
                          + s.describe_windows())
    if status != 1:
        raise CaseFailure("the program ended with status %d, not 1" % status)
    return with_note(s, "the reason shown before any login window, exit status 1")


def desktop_entry_key(key):
    """A key of the desktop entry in data/desktop."""
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "..", "data", "desktop", DESKTOP_ID + ".desktop"), encoding="utf-8") as f:
        for line in f:
            if line.startswith(key + "="):
                return line.split("=", 1)[1].strip()
    return None


def wm_class(s, window_id):
    """The window's WM_CLASS as (instance, class)."""
    r = s.run(["xprop", "-id", hex(window_id), "WM_CLASS"], check=False, timeout=10)
    return tuple(re.findall(r'"([^"]*)"', r.stdout))


def case_second_start(s):
    s.start_x()
    program = s.start_program()
    login = s.wait_caption(program.pid, LOGIN_CAPTION, 30)

    # The desktop ties the window to its menu entry by one name.
    if shutil.which("xprop"):
        instance_class = wm_class(s, login[0])
        if instance_class != ("veltrim", DESKTOP_ID) or desktop_entry_key("StartupWMClass") != DESKTOP_ID:
            raise CaseFailure("WM_CLASS %r, StartupWMClass %r, desktop file %s.desktop do not agree"
                              % (instance_class, desktop_entry_key("StartupWMClass"), DESKTOP_ID))

    # The window is put away; a second start on the same folder brings it back.
    s.run(["xdotool", "windowminimize", "--sync", str(login[0])], timeout=15)
    r = subprocess.run([s.exe], cwd=s.dir, env=s.env(), stdin=subprocess.DEVNULL, capture_output=True, text=True,
                       timeout=30)
    if r.returncode != 0:
        raise CaseFailure("the second start ended with status %d: %s%s" % (r.returncode, r.stdout, r.stderr))
    if "Veltrim 已在运行，已切换到它的窗口。" not in r.stdout:
        raise CaseFailure("the second start did not say it switched to the running program: %r" % r.stdout)

    def shown_and_active():
        state = s.run(["xwininfo", "-id", hex(login[0])], check=False, timeout=10).stdout
        active = s.run(["xdotool", "getactivewindow"], check=False, timeout=10).stdout.strip()
        return "IsViewable" in state and active == str(login[0])
    if not wait_until(shown_and_active, 10, 0.2):
        s.screenshot("not-raised")
        raise CaseFailure("the login window of the running program was not brought back and focused; windows: "
                          + s.describe_windows())
    if s.program_pids() != [program.pid]:
        raise CaseFailure("expected only the first process to run, found %s" % s.program_pids())
    return with_note(s, "second start exit 0 with its line, the running login window raised and focused, "
                        "WM_CLASS matches the desktop entry")


# ----------------------------------------------------------------------------
# A PostgreSQL server of the test's own

PG_BIN_DIRS = ["/usr/lib/postgresql/15/bin", "/usr/lib/postgresql/16/bin"]
PG_USER = "veltrim"


def free_port():
    import socket
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class PgCluster:
    """initdb into a temporary folder and a server on 127.0.0.1 at a free port
    with its socket in that folder; every role is trusted. Run as root, the
    server runs as the postgres account (initdb refuses root). stop() ends it
    and removes the folder."""

    def __init__(self):
        self.bin = next((d for d in PG_BIN_DIRS if os.access(os.path.join(d, "initdb"), os.X_OK)), None)
        if not self.bin:
            raise CaseSkipped("no PostgreSQL server programs (postgresql-15) installed")
        if not shutil.which("psql"):
            raise CaseSkipped("no psql (postgresql-client) installed")
        self.account = None
        if os.geteuid() == 0:
            try:
                self.account = pwd.getpwnam("postgres")
            except KeyError:
                raise CaseSkipped("running as root without a postgres account for the server")
        self.folder = tempfile.mkdtemp(prefix="veltrim-e2e-pg-")
        self.data = os.path.join(self.folder, "data")
        self.port = free_port()
        self.running = False
        if self.account:
            os.chown(self.folder, self.account.pw_uid, self.account.pw_gid)
        try:
            self._run("initdb", ["-D", self.data, "-A", "trust", "-U", PG_USER, "-E", "UTF8", "--locale=C.UTF-8"])
            options = "-p %d -k %s -c listen_addresses=127.0.0.1 -c fsync=off" % (self.port, self.folder)
            self._run("pg_ctl", ["-D", self.data, "-o", options, "-l", os.path.join(self.folder, "server.log"), "-w",
                                 "start"])
            self.running = True
        except Exception:
            self.stop()
            raise
        log("PostgreSQL on 127.0.0.1:%d in %s" % (self.port, self.folder))

    def _run(self, program, args):
        command = [os.path.join(self.bin, program)] + args
        if self.account:
            command = ["runuser", "-u", "postgres", "--"] + command
        r = subprocess.run(command, cwd=self.folder, capture_output=True, text=True, timeout=120)
        if r.returncode != 0:
            raise CaseFailure("%s failed (%d): %s" % (program, r.returncode, (r.stderr or r.stdout).strip()))

    def uri(self, database):
        return "postgresql://%s@127.0.0.1:%d/%s" % (PG_USER, self.port, database)

    def psql(self, database, sql):
        """Runs sql on a database of the cluster; the output lines."""
        r = subprocess.run(["psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", "127.0.0.1", "-p",
                            str(self.port), "-U", PG_USER, "-d", database, "-c", sql],
                           capture_output=True, text=True, timeout=60)
        if r.returncode != 0:
            raise CaseFailure("psql failed on %s: %s" % (database, r.stderr.strip()))
        return [line for line in r.stdout.splitlines() if line]

    def stop(self):
        if self.running:
            try:
                self._run("pg_ctl", ["-D", self.data, "-m", "immediate", "-w", "stop"])
            except CaseFailure as e:
                log("stopping the cluster: %s" % e)
            self.running = False
        shutil.rmtree(self.folder, ignore_errors=True)


def write_receipts_workbook(path, rows):
    """A receipts workbook for veltrim-cli import: the import's headings, one
    row per receipt line (texts, as a person types them), the first sheet."""
    headings = ["明细行数", "收据模式(0-有明细模式 1-无明细模式)", "单据编号", "开单日期", "客户名称",
                "产品编号", "产品名称", "数量", "单价"]

    def cell(column, row, text):
        ref = "%s%d" % (chr(ord("A") + column), row)
        escaped = text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
        return '<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, escaped)

    sheet_rows = "".join('<row r="%d">%s</row>' % (r + 1, "".join(cell(c, r + 1, t) for c, t in enumerate(values)))
                         for r, values in enumerate([headings] + rows))
    main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    parts = {
        "[Content_Types].xml":
            '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
            'content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
            'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/'
            'workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-'
            'officedocument.spreadsheetml.worksheet+xml"/></Types>',
        "_rels/.rels":
            '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/'
            '2006/relationships"><Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/>'
            '</Relationships>' % rel,
        "xl/workbook.xml":
            '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="收据" '
            'sheetId="1" r:id="rId1"/></sheets></workbook>' % (main, rel),
        "xl/_rels/workbook.xml.rels":
            '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/'
            '2006/relationships"><Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
            '</Relationships>' % rel,
        "xl/worksheets/sheet1.xml":
            '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="%s"><sheetData>%s</sheetData></worksheet>'
            % (main, sheet_rows),
    }
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            z.writestr(name, text)
    return path


def veltrim_cli(s, data_folder, args, timeout=120):
    """veltrim-cli of the build on a data folder, as a script runs it (no display)."""
    env = s.base_env()
    env.pop("DISPLAY", None)
    env.pop("QT_QPA_PLATFORM", None)
    r = subprocess.run([os.path.join(s.bin_dir, "veltrim-cli"), "--data-dir", data_folder] + list(args), env=env,
                       capture_output=True, text=True, timeout=timeout)
    if r.returncode != 0:
        raise CaseFailure("veltrim-cli %s ended with %d: %s%s" % (" ".join(args), r.returncode, r.stdout, r.stderr))
    return r.stdout


def find_node(s, pid, caption, test, timeout, into_tables=False, what="it"):
    """The first (path, name, role) inside the window that passes test, waited for."""
    nodes = []

    def found():
        nodes[:] = s.a11y.tree(pid, caption, into_tables) or []
        return next((n for n in nodes if test(n)), None)

    node = wait_until(found, timeout, 0.5)
    if not node:
        s.screenshot("no-" + re.sub(r"\W+", "-", what))
        raise CaseFailure("no %s in the window '%s' within %g s; it holds %s"
                          % (what, caption, timeout, [n[1] for n in nodes if n[1]][:80]))
    return node


def field_after(nodes, label):
    """The editable field that follows a label in reading order."""
    for i, node in enumerate(nodes):
        if node[1] == label:
            for later in nodes[i + 1:]:
                if later[2] == "text":
                    return later
    raise CaseFailure("no field after the label '%s'" % label)


def case_server_workstations(s):
    cluster = PgCluster()
    try:
        return _server_workstations(s, cluster)
    finally:
        cluster.stop()


def _server_workstations(s, cluster):
    s.start_x()
    if not s.a11y:
        raise CaseSkipped("the program's windows cannot be driven: " + s.a11y_note)
    database = "veltrim_e2e"
    cluster.psql("postgres", "CREATE DATABASE %s" % database)
    uri = cluster.uri(database)
    other = os.path.join(s.dir, "workstation2")
    out = veltrim_cli(s, other, ["--database", uri, "server", "init"])
    log("server init: " + out.strip())
    # As on the files: the remembered operator is the administrator without a
    # password, and the company is named (no company dialog at the login).
    cluster.psql(database, "update xt_userloginpwd set name=%s, pwd='';"
                           "insert into xt_userloginpwd(userloginpwdid, name, pwd) select 1, %s, ''"
                           " where not exists (select 1 from xt_userloginpwd);"
                           "update xt_userinfo set username=%s;" % (sql_text(OPERATOR), sql_text(OPERATOR),
                                                                    sql_text(COMPANY)))

    program = s.start_program(["--database", uri])
    pid = program.pid
    main = log_in(s, pid)
    caption = main[6]

    # 业务 > 无明细收据开单: a customer, an item and the total typed, 保存.
    entry_button = find_node(s, pid, caption, lambda n: n[1] == "无明细收据开单" and n[2] == "push button", 10,
                             what="button 无明细收据开单")
    s.a11y.press(pid, entry_button[0])
    find_node(s, pid, caption, lambda n: n[1] == "产品项目：", 20, what="receipt entry window")
    time.sleep(1)
    nodes = s.a11y.tree(pid, caption)
    s.a11y.set_text(pid, field_after(nodes, "客户名称：")[0], "本机客户")
    s.a11y.set_text(pid, field_after(nodes, "产品项目：")[0], "安装服务")
    s.a11y.set_text(pid, field_after(nodes, "总金额：")[0], "88")
    save = next((n for n in nodes if n[2] == "push button" and n[1].startswith("保存")), None)
    if not save:
        raise CaseFailure("the entry window has no 保存 button")
    s.screenshot("entry-filled")
    s.a11y.press(pid, save[0])
    stored = wait_until(lambda: cluster.psql(database, "select kh_name || '|' || totalamt from ss_sale") or None, 20)
    if not stored or len(stored) != 1 or not re.fullmatch(r"本机客户\|88(\.0+)?", stored[0]):
        s.screenshot("entry-not-saved")
        raise CaseFailure("the receipt saved in the program is not on the server as typed: %r; windows: %s"
                          % (stored, s.describe_windows()))
    if s.dialogs(pid):
        s.screenshot("after-save")
        raise CaseFailure("a box came up after the save: " + s.describe_windows())

    # 单据查询 opens on today's receipts: the one just saved.
    register_button = find_node(s, pid, caption, lambda n: n[1] == "单据查询" and n[2] == "push button", 10,
                                what="button 单据查询")
    s.a11y.press(pid, register_button[0])
    find_node(s, pid, caption, lambda n: n[1] == "总记录：1", 30, what="register with 总记录：1")
    s.screenshot("register-before")

    # Another workstation (its own data folder and process) imports a receipt.
    workbook = write_receipts_workbook(os.path.join(s.dir, "receipt.xlsx"),
                                       [["1", "0", "", datetime.date.today().isoformat(), "别处客户", "",
                                         "别处产品", "2", "3.5"]])
    out = veltrim_cli(s, other, ["--database", uri, "import", "receipts", workbook])
    log("import: " + out.strip())
    imported = cluster.psql(database, "select count(*) from ss_sale where kh_name='别处客户'")
    if imported != ["1"]:
        raise CaseFailure("veltrim-cli did not store its receipt on the server: %r (%s)" % (imported, out))

    # The open register shows it by itself, with its customer and its total.
    find_node(s, pid, caption, lambda n: n[1] == "总记录：2", 15, what="register with 总记录：2")
    cells = [n[1] for n in s.a11y.tree(pid, caption, into_tables=True) or []]
    def amount(value):
        return any(re.fullmatch(r"%d(\.0+)?" % value, c) for c in cells)

    if "别处客户" not in cells or "本机客户" not in cells or not amount(7) or not amount(88):
        s.screenshot("register-after")
        raise CaseFailure("the register does not show both receipts, the imported one with its total 7: %s"
                          % [c for c in cells if c][:120])
    s.screenshot("register-after")

    exit_with_yes(s, program, main, 30)
    return with_note(s, "saved in the program, imported by veltrim-cli elsewhere, the open register showed "
                        "总记录：2 by itself, exit status 0")


def with_note(s, detail):
    return detail + ("; " + s.a11y_note if s.a11y_note else "; message texts checked")


CASES = [("exit", case_exit), ("restart-after-restore", case_restart), ("server-refused", case_server_refused),
         ("second-start", case_second_start), ("server-workstations", case_server_workstations)]


def main():
    global VERBOSE
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bin-dir", default=os.path.join(here, "..", "..", "build", "bin"),
                        help="folder with veltrim and its databases (default: build/bin)")
    parser.add_argument("--keep", action="store_true", help="keep the work folder also when every case passes")
    parser.add_argument("--verbose", action="store_true", help="print each step")
    parser.add_argument("--case", action="append", choices=[c[0] for c in CASES], help="run only this case")
    args = parser.parse_args()
    VERBOSE = args.verbose
    # A stopped run still ends the X server and the program it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))

    missing = [t for t in REQUIRED_TOOLS if not shutil.which(t)]
    if missing:
        print("skipped: missing %s" % ", ".join(missing))
        print("0 passed, 0 failed")
        return 0
    try:
        _libx11()
    except OSError as e:
        print("skipped: libX11 cannot be loaded (%s)" % e)
        print("0 passed, 0 failed")
        return 0

    bin_dir = os.path.abspath(args.bin_dir)
    needed = ["veltrim"] + PROGRAM_FILES + PROGRAM_FOLDERS
    absent = [n for n in needed if not os.path.exists(os.path.join(bin_dir, n))]
    if absent:
        print("FAIL setup: %s lacks %s" % (bin_dir, ", ".join(absent)))
        print("0 passed, %d failed" % len(CASES))
        return 1

    work_dir = tempfile.mkdtemp(prefix="veltrim-e2e-")
    passed = failed = skipped = 0
    for name, case in CASES:
        if args.case and name not in args.case:
            continue
        started = time.monotonic()
        s = None
        try:
            s = Session(work_dir, bin_dir, name)
            detail = case(s)
            passed += 1
            print("PASS %s (%.1f s): %s" % (name, time.monotonic() - started, detail), flush=True)
        except CaseSkipped as e:
            skipped += 1
            print("SKIP %s: %s" % (name, e), flush=True)
        except Exception as e:
            failed += 1
            shot = s.screenshot("failure") if s and s.display else None
            kind = "" if isinstance(e, CaseFailure) else type(e).__name__ + ": "
            print("FAIL %s (%.1f s): %s%s%s" % (name, time.monotonic() - started, kind, e,
                                                 " [screenshot %s]" % shot if shot else ""), flush=True)
        finally:
            if s:
                s.close()
    if failed or args.keep:
        print("work folder kept: " + work_dir)
    else:
        shutil.rmtree(work_dir, ignore_errors=True)
    print("%d passed, %d failed%s" % (passed, failed, ", %d skipped" % skipped if skipped else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
