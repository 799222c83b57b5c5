#!/usr/bin/env python3
"""Chinese typed through IBus into the real program.

Under a private Xvfb with openbox (the virtual desktop of
exit_and_restart_test.py), ibus-daemon runs on the test's own D-Bus session
with the pinyin engine of ibus-libpinyin selected, and the program runs with
Qt's IBus input context, as on a desktop whose input method is IBus. Each case
logs in as the remembered administrator and presses commands over AT-SPI, as
a screen reader presses them; pinyin is typed with xdotool, syllable keys
only, each word committed with the space bar as a person picks the first
candidate. What was stored is read from the data database.

  customer-name  "客户目录", "新增": the 客户资料 dialog's name gets two words,
                 "保存退出" (Alt+A) saves; the new customer's name is the
                 Chinese words, with no pinyin letters left in it.
  receipt-line   "有明细收据开单": the customer box gets a name; on a new line
                 (its code editor closed with Escape, so the grid has the focus
                 and no editor) the name cell's edit is started by the first
                 pinyin key, then the quantity 12.5 and the price 3.5 are typed
                 in Chinese mode, where the engine turns the point after a
                 cell's first digit into 。; "保存" (Alt+S) saves the receipt
                 with the name, quantity and price as typed.

The test skips (exit status 77) only when IBus cannot run: ibus-daemon or the
libpinyin engine is not installed, or the daemon does not come up (its log is
quoted). Any other trouble is a failure.

Run:  python3 tests/app/input_method_test.py --bin-dir build/bin
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The shared module is imported from the source tree, which gets no bytecode cache.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import exit_and_restart_test as e2e  # noqa: E402  (the shared virtual desktop)

from exit_and_restart_test import CaseFailure, wait_until  # noqa: E402

SKIP = 77
ENGINE = "libpinyin"
CUSTOMER_DIALOG = "客户资料"
# Pinyin typed and the words the engine's first candidates give for them.
WORDS = [("beijing", "北京"), ("wujin", "五金")]
GOODS_WORDS = [("dengpao", "灯泡")]
# From the line's code cell: the name is the next cell, the quantity five on.
CELLS_TO_QUANTITY = 5


class Skip(Exception):
    pass


class IBus:
    """ibus-daemon on the session's private D-Bus, its address and its engine."""

    def __init__(self, session):
        self.session = session
        self.daemon = None
        self.address = None
        self.log_path = os.path.join(session.dir, "ibus.log")

    def env(self):
        env = self.session.env()
        # The engine's settings stay in memory: a fresh engine with its defaults.
        env["GSETTINGS_BACKEND"] = "memory"
        return env

    def start(self):
        log_file = open(self.log_path, "wb")
        self.session.logs.append(log_file)
        try:
            self.daemon = subprocess.Popen(
                ["ibus-daemon", "--panel=disable", "--emoji-extension=disable", "--cache=none",
                 "--verbose"],
                env=self.env(), stdout=log_file, stderr=subprocess.STDOUT, start_new_session=True)
        except OSError as e:
            raise Skip("ibus-daemon cannot be started: %s" % e)

        def address():
            if self.daemon.poll() is not None:
                return "ended"
            r = subprocess.run(["ibus", "address"], env=self.env(), capture_output=True, text=True, timeout=10)
            text = r.stdout.strip()
            return text if r.returncode == 0 and text.startswith("unix:") else None

        found = wait_until(address, 20, 0.3)
        if not found or found == "ended":
            raise Skip("ibus-daemon did not come up (%s): %s"
                       % ("it ended with status %s" % self.daemon.returncode if found else "no address in 20 s",
                          self.daemon_log()[-600:] or "no output"))
        self.address = found
        e2e.log("IBus at " + self.address)
        engines = self.run(["ibus", "list-engine"]).stdout
        if not re.search(r"^\s*%s - " % re.escape(ENGINE), engines, re.M):
            raise Skip("IBus lists no %s engine (ibus-libpinyin not installed?)" % ENGINE)

    def daemon_log(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return f.read().strip()
        except OSError:
            return ""

    def run(self, args, check=True):
        r = subprocess.run(args, env=self.env(), capture_output=True, text=True, timeout=20)
        if check and r.returncode != 0:
            raise CaseFailure("%s failed (%d): %s" % (" ".join(args), r.returncode, (r.stderr or r.stdout).strip()))
        return r

    def select_engine(self):
        """Makes the pinyin engine the one typing goes through."""
        answers = []

        def selected():
            answers[:] = [self.run(["ibus", "engine", ENGINE], check=False),
                          self.run(["ibus", "engine"], check=False)]
            return answers[1].stdout.strip() == ENGINE
        if not wait_until(selected, 40, 0.5):
            raise CaseFailure("IBus does not switch to the %s engine (%s): %s"
                              % (ENGINE, " / ".join("%d %s" % (r.returncode, (r.stdout + r.stderr).strip())
                                                   for r in answers), self.daemon_log()[-400:]))

    def close(self):
        if self.daemon and self.daemon.poll() is None:
            # The daemon's engines run in its process group.
            try:
                os.killpg(self.daemon.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.daemon.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self.daemon.pid, signal.SIGKILL)
                self.daemon.wait(5)


class InputMethodSession(e2e.Session):
    """The shared session whose program uses Qt's IBus input context."""

    ibus_address = None

    def base_env(self):
        env = super().base_env()
        env.update({"QT_IM_MODULE": "ibus", "XMODIFIERS": "@im=ibus", "GTK_IM_MODULE": "ibus"})
        if self.ibus_address:
            env["IBUS_ADDRESS"] = self.ibus_address
        return env


def press(s, pid, name, timeout=15):
    """Presses the program's button named name over AT-SPI (its first action)."""
    a11y = s.a11y

    def pressed():
        app = a11y._app(pid)
        if not app:
            return False
        todo, seen = ["/org/a11y/atspi/accessible/root"], 0
        while todo and seen < 3000:
            path = todo.pop(0)
            seen += 1
            if a11y._name(app, path) == name:
                if a11y._call(app, path, "org.a11y.atspi.Action.DoAction", "0") == "(true,)":
                    return True
            todo.extend(a11y._children(app, path))
        return False

    if not wait_until(pressed, timeout, 0.5):
        s.screenshot("no-button")
        raise CaseFailure("no button '%s' to press in the program; windows: %s" % (name, s.describe_windows()))
    e2e.log("pressed " + name)


def customer_names(db_file):
    return e2e.sqlcipher(db_file, "select name from aa_company order by companyid;")


def start(s, ibus):
    """The desktop with IBus, the seeded data and the logged-in program."""
    s.start_x()
    if not s.a11y:
        raise CaseFailure("the buttons cannot be pressed: " + (s.a11y_note or "no AT-SPI"))
    ibus.start()
    s.ibus_address = ibus.address
    data = os.path.join(s.app_dir, e2e.DATA_DB)
    e2e.seed_data(data, "ime")
    program = s.start_program()
    main = e2e.log_in(s, program.pid)
    return data, program, main


def type_words(s, words):
    for pinyin, _ in words:
        s.type_text(pinyin)
        time.sleep(0.5)
        s.key("space")  # the first candidate
        time.sleep(0.5)


def case_customer_name(s, ibus):
    data, program, _ = start(s, ibus)
    before = customer_names(data)
    press(s, program.pid, "客户目录")
    press(s, program.pid, "新增")
    dialog = s.wait_caption(program.pid, CUSTOMER_DIALOG, 20)
    time.sleep(1)  # the dialog loads its record, then focuses the name
    s.activate(dialog[0])
    ibus.select_engine()
    time.sleep(0.5)
    type_words(s, WORDS)
    s.screenshot("typed")
    s.key("alt+a")  # 保存退出
    if not wait_until(lambda: not s.find_caption(program.pid, CUSTOMER_DIALOG), 15):
        s.screenshot("not-saved")
        raise CaseFailure("the 客户资料 dialog did not save and close; windows: " + s.describe_windows())

    expected = "".join(word for _, word in WORDS)
    added = [n for n in customer_names(data) if n not in before]
    if added != [expected]:
        raise CaseFailure("the stored new customer is %r, not %r (engine %s)"
                          % (added, expected, ibus.run(["ibus", "engine"], check=False).stdout.strip()))
    return "IBus %s typed %s, stored as the customer's name" % (ENGINE, expected)


def case_receipt_line(s, ibus):
    data, program, main = start(s, ibus)
    press(s, program.pid, "有明细收据开单")
    time.sleep(3)  # the screen loads, then focuses the customer box
    s.activate(main[0])
    ibus.select_engine()
    time.sleep(0.5)
    type_words(s, WORDS)
    s.key("alt+a")  # 添加: a new line, its code cell being edited
    time.sleep(1)
    s.key("Escape")  # the grid has the focus, no editor is open
    time.sleep(0.3)
    s.key("Right")
    time.sleep(0.3)
    type_words(s, GOODS_WORDS)
    s.key("Return")
    time.sleep(0.5)
    for _ in range(CELLS_TO_QUANTITY):
        s.key("Right")
    for number in ("12.5", "3.5"):
        time.sleep(0.3)
        s.type_text(number)
        time.sleep(0.5)
        s.key("Return")
        time.sleep(0.5)
        s.key("Right")
    s.screenshot("typed")
    s.key("alt+s")  # 保存

    expected = ["%s|%s|12.5|3.5" % ("".join(w for _, w in WORDS), "".join(w for _, w in GOODS_WORDS))]
    query = "select s.kh_name||'|'||d.name||'|'||printf('%g|%g',d.qty,d.price) from ss_sale s" \
            " join ss_saledetail d on d.saleid=s.saleid;"
    stored = []

    def saved():
        stored[:] = e2e.sqlcipher(data, query)
        return stored
    if not wait_until(saved, 15, 0.5):
        s.screenshot("not-saved")
        raise CaseFailure("no receipt was saved; windows: " + s.describe_windows())
    if stored != expected:
        raise CaseFailure("the saved receipt holds %r, not %r" % (stored, expected))
    return "IBus %s typed the customer, the line's name (its edit started by pinyin), 12.5 and 3.5; " \
           "stored as typed" % ENGINE


CASES = [("customer-name", case_customer_name), ("receipt-line", case_receipt_line)]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bin-dir", default=os.path.join(here, "..", "..", "build", "bin"))
    parser.add_argument("--keep", action="store_true", help="keep the work folder also when the case passes")
    parser.add_argument("--verbose", action="store_true", help="print each step")
    parser.add_argument("--case", action="append", choices=[c[0] for c in CASES], help="run only this case")
    args = parser.parse_args()
    e2e.VERBOSE = args.verbose
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))

    missing = [t for t in ["ibus-daemon", "ibus"] if not shutil.which(t)]
    if missing:
        print("skipped: IBus is not installed (no %s)" % ", ".join(missing))
        return SKIP
    missing = [t for t in e2e.REQUIRED_TOOLS + e2e.A11Y_TOOLS if not shutil.which(t)]
    if missing or not e2e.a11y_launcher():
        print("FAIL setup: missing %s" % (", ".join(missing) or "at-spi-bus-launcher"))
        return 1
    bin_dir = os.path.abspath(args.bin_dir)

    work_dir = tempfile.mkdtemp(prefix="veltrim-ime-")
    passed = failed = 0
    for name, case in CASES:
        if args.case and name not in args.case:
            continue
        started = time.monotonic()
        s = ibus = None
        try:
            s = InputMethodSession(work_dir, bin_dir, name)
            ibus = IBus(s)
            detail = case(s, ibus)
            passed += 1
            print("PASS %s (%.1f s): %s" % (name, time.monotonic() - started, detail), flush=True)
        except Skip as e:
            print("skipped: IBus cannot run here: %s" % e)
            shutil.rmtree(work_dir, ignore_errors=True)
            return SKIP
        except Exception as e:
            failed += 1
            shot = s.screenshot("failure") if s and s.display else None
            kind = "" if isinstance(e, CaseFailure) else type(e).__name__ + ": "
            print("FAIL %s (%.1f s): %s%s%s" % (name, time.monotonic() - started, kind, e,
                                                 " [screenshot %s]" % shot if shot else ""), flush=True)
        finally:
            if ibus:
                ibus.close()
            if s:
                s.close()
    if failed or args.keep:
        print("work folder kept: " + work_dir)
    else:
        shutil.rmtree(work_dir, ignore_errors=True)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
