#!/usr/bin/env python3
"""Receipts printed to a real CUPS queue, read back from what the queue wrote.

  1. A cupsd of the test's own runs on 127.0.0.1 with a private configuration,
     spool, cache, state and log folder; the system's cupsd and its queues are
     never touched. A cups-pdf queue is added to it as its default printer;
     cups-pdf reads its settings from /etc/cups only, so a file named after the
     test's own queue (cups-pdf-<queue>.conf) sends the PDFs into the private
     folder, and is removed at the end.
  2. veltrim-cli prints one receipt with `print --printer QUEUE`; the program's
     direct print (ui_tests, offscreen) prints another to the default queue,
     and its print dialog is checked on the template's paper.
  3. For each job: the job name the queue kept (its control file), the page
     size of the PDF (pdfinfo) against the template's paper, and the receipt
     number in the document (pdftotext).

cupsd runs the cups-pdf backend only as root (the backend is mode 0700, root's):
run as another user the test skips, saying so (exit code 77).

Run:  python3 tests/app/print_queue_test.py --build-dir build
      (PRINT_QUEUE_KEEP=FOLDER keeps the queue's PDFs there)
"""

import argparse
import glob
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import exit_and_restart_test as e2e  # noqa: E402

SOURCE_DIR = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SKIP = 77
CUPSD = "/usr/sbin/cupsd"
BACKEND = "/usr/lib/cups/backend/cups-pdf"
PPD = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"
CUPS_PDF_CONFIG = "/etc/cups/cups-pdf-%s.conf"
MM_PER_PT = 25.4 / 72
CLI_STYLE = "标准收据(有明细)"
CLI_TEMPLATE = "ss_receipt_y1.fr3"
UI_TEMPLATE = "ss_receipt_n1.fr3"
UI_RECEIPT = "SK-0008"  # saved by the ui tests' printing fixture


class Failure(Exception):
    pass


def check(condition, text):
    if not condition:
        raise Failure(text)
    print("ok: " + text)


def skip_reason():
    for tool in [CUPSD, BACKEND, PPD, shutil.which("lpadmin"), shutil.which("pdfinfo"), shutil.which("pdftotext")]:
        if not tool or not os.path.exists(tool):
            return "%s is not installed (scripts/setup installs cups and printer-driver-cups-pdf)" % tool
    if os.getuid() != 0:
        return ("cupsd runs the cups-pdf backend (mode 0700, owned by root) only when it runs as root, "
                "and this test runs as uid %d" % os.getuid())
    return None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def template_paper(name):
    with open(os.path.join(SOURCE_DIR, "data", "Print", name), encoding="utf-8") as f:
        text = f.read()
    width = float(re.search(r'PaperWidth="([0-9.]+)"', text).group(1))
    height = float(re.search(r'PaperHeight="([0-9.]+)"', text).group(1))
    return width, height


class PrivateCups:
    def __init__(self, work):
        self.root = os.path.join(work, "cups")
        self.out = os.path.join(work, "pdf")
        self.queue = "veltrim_test_%d" % os.getpid()
        self.port = free_port()
        self.process = None
        self.config = CUPS_PDF_CONFIG % self.queue
        self.env = dict(os.environ, CUPS_SERVER="127.0.0.1:%d" % self.port)

    def folder(self, name, mode=0o755):
        path = os.path.join(self.root, name)
        os.makedirs(path, exist_ok=True)
        os.chmod(path, mode)
        return path

    def start(self):
        self.folder("")
        for name in ["cache", "state", "log", "ppd"]:
            self.folder(name)
        self.folder("spool", 0o710)
        self.folder("tmp", 0o1777)
        os.makedirs(self.out)
        with open(os.path.join(self.root, "cupsd.conf"), "w") as f:
            f.write("Listen 127.0.0.1:%d\nLogLevel info\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                    "PreserveJobFiles Yes\n"
                    "<Location />\n  Order allow,deny\n  Allow from 127.0.0.1\n</Location>\n"
                    "<Location /admin>\n  Order allow,deny\n  Allow from 127.0.0.1\n</Location>\n"
                    "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n" % self.port)
        with open(os.path.join(self.root, "cups-files.conf"), "w") as f:
            f.write("ServerRoot {r}\nRequestRoot {r}/spool\nTempDir {r}/tmp\nCacheDir {r}/cache\nStateDir {r}/state\n"
                    "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\nAccessLog {r}/log/access_log\n"
                    "ErrorLog {r}/log/error_log\nPageLog {r}/log/page_log\nUser lp\nGroup lp\nSystemGroup root\n"
                    .format(r=self.root))
        with open(self.config, "w") as f:
            f.write("Out %s\nAnonDirName %s\nSpool %s\nLog %s\n" % (self.out, self.out, self.folder("cups-pdf-spool"),
                                                                  os.path.join(self.root, "log")))
        self.process = subprocess.Popen([CUPSD, "-f", "-c", os.path.join(self.root, "cupsd.conf"),
                                         "-s", os.path.join(self.root, "cups-files.conf")],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        for _ in range(100):
            if subprocess.run(["lpstat", "-r"], env=self.env, capture_output=True, text=True).stdout.startswith(
                    "scheduler is running"):
                break
            if self.process.poll() is not None:
                raise Failure("cupsd ended at once: " + self.error_log())
            time.sleep(0.1)
        else:
            raise Failure("cupsd did not answer on port %d" % self.port)
        for args in (["-p", self.queue, "-E", "-v", "cups-pdf:/" + self.queue, "-P", PPD], ["-d", self.queue]):
            r = subprocess.run(["lpadmin"] + args, env=self.env, capture_output=True, text=True)
            if r.returncode != 0:
                raise Failure("lpadmin %s: %s" % (" ".join(args), r.stderr.strip()))

    def error_log(self):
        path = os.path.join(self.root, "log", "error_log")
        return open(path, errors="replace").read()[-3000:] if os.path.exists(path) else "(no error log)"

    def wait_for_jobs(self, count, timeout=60):
        """The PDFs of count completed jobs."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            pdfs = sorted(glob.glob(os.path.join(self.out, "*.pdf")), key=os.path.getmtime)
            pending = subprocess.run(["lpstat", "-o", self.queue], env=self.env, capture_output=True, text=True).stdout
            if len(pdfs) >= count and not pending.strip():
                return pdfs
            time.sleep(0.3)
        raise Failure("the queue wrote %d of %d PDFs:\n%s" % (len(glob.glob(os.path.join(self.out, "*.pdf"))), count,
                                                              self.error_log()))

    def jobs(self):
        """(job name, spooled document) of every job the queue kept, in job
        order: the name from the job's control file (IPP attributes: name,
        two-byte length, value), the document as the program sent it."""
        found = []
        for control in sorted(glob.glob(os.path.join(self.root, "spool", "c*"))):
            raw = open(control, "rb").read()
            at = raw.find(b"job-name")
            length = int.from_bytes(raw[at + 8:at + 10], "big") if at >= 0 else 0
            name = raw[at + 10:at + 10 + length].decode("utf-8", "replace") if at >= 0 else ""
            document = os.path.join(self.root, "spool", "d" + os.path.basename(control)[1:] + "-001")
            found.append((name, document))
        return found

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
        if os.path.exists(self.config):
            os.remove(self.config)


def pdf_facts(path):
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True).stdout
    m = re.search(r"Page size:\s+([0-9.]+) x ([0-9.]+) pts", info)
    pages = int(re.search(r"Pages:\s+(\d+)", info).group(1))
    text = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, text=True, errors="replace").stdout
    return float(m.group(1)) * MM_PER_PT, float(m.group(2)) * MM_PER_PT, pages, text


def check_job(job, output, name, receipt, paper, what):
    """The job's name, the page of what the queue wrote (cups-pdf's PDF) and the
    receipt number in the document the queue was sent (its own fonts carry the
    text; cups-pdf's rewrite through PostScript does not)."""
    job_name, document = job
    check(job_name == name, "%s: the queue holds the job named %s (%s)" % (what, name, job_name))
    width, height, pages, _ = pdf_facts(output)
    check(abs(width - paper[0]) < 1 and abs(height - paper[1]) < 1,
          "%s: the printed page is the template's %g x %g mm (%.1f x %.1f mm)"
          % (what, paper[0], paper[1], width, height))
    check(pages == 1, "%s: one page (%d)" % (what, pages))
    width, height, _, text = pdf_facts(document)
    check(abs(width - paper[0]) < 1 and abs(height - paper[1]) < 1,
          "%s: the spooled document's page is the template's (%.1f x %.1f mm)" % (what, width, height))
    check(receipt in text, "%s: the spooled document carries the receipt number %s" % (what, receipt))


def prepare_data_folder(build_dir, folder):
    os.makedirs(folder)
    for db in glob.glob(os.path.join(build_dir, "delivered", "*.db")):
        shutil.copy(db, folder)
    shutil.copytree(os.path.join(SOURCE_DIR, "data", "Print"), os.path.join(folder, "Print"))


def cli(build_dir, env, *args):
    r = subprocess.run([os.path.join(build_dir, "bin", "veltrim-cli")] + list(args), env=env, capture_output=True,
                       text=True, timeout=120)
    if r.returncode != 0:
        raise Failure("veltrim-cli %s -> %d: %s%s" % (" ".join(args), r.returncode, r.stdout, r.stderr))
    return r.stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir)
    reason = skip_reason()
    if reason:
        print("SKIP: " + reason)
        return SKIP
    work = tempfile.mkdtemp(prefix="veltrim-print-queue-")
    os.chmod(work, 0o755)
    cups = PrivateCups(work)
    try:
        cups.start()
        env = dict(cups.env, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=os.path.join(work, "runtime"))
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        env.pop("VELTRIM_DATA_DIR", None)

        # veltrim-cli: one imported receipt, printed to the queue by name.
        data = os.path.join(work, "data")
        prepare_data_folder(build_dir, data)
        cli(build_dir, env, "--data-dir", data, "import", "receipts",
            os.path.join(SOURCE_DIR, "tests", "data", "import", "receipts.xlsx"))
        codes = e2e.sqlcipher(os.path.join(data, "TP_datacfg8.1.db"),
                              "select billcode from ss_sale where billdate like '2026-11-02%';")
        check(len(codes) == 1, "one receipt of 2026-11-02 to print: %s" % codes)
        said = cli(build_dir, env, "--data-dir", data, "print", "--from", "2026-11-02", "--to", "2026-11-02",
                   "--style", CLI_STYLE, "--printer", cups.queue)
        check(cups.queue in said, "veltrim-cli names the queue: " + said.strip())
        first = cups.wait_for_jobs(1)

        # The program's direct print and its print dialog, offscreen.
        ui = subprocess.run([os.path.join(build_dir, "bin", "ui_tests"), "--gtest_filter=PrintQueue.*"],
                            env=dict(env, VELTRIM_TEST_PRINT_QUEUE=cups.queue), capture_output=True, text=True,
                            timeout=240)
        print(ui.stdout[-2000:])
        check(ui.returncode == 0 and "SKIPPED" not in ui.stdout and "2 tests" in ui.stdout,
              "the program printed directly to the default queue and its print dialog opened on the template's paper")
        pdfs = cups.wait_for_jobs(2)
        second = [p for p in pdfs if p not in first]
        check(len(second) == 1, "the direct print is one more job")

        if os.environ.get("PRINT_QUEUE_KEEP"):
            for pdf in first + second:
                shutil.copy(pdf, os.environ["PRINT_QUEUE_KEEP"])
        # cupsd writes the jobs' control files when it ends.
        cups.stop()
        jobs = cups.jobs()
        check(len(jobs) == 2, "the queue kept two jobs: %s" % jobs)
        check_job(jobs[0], first[0], "收据" + codes[0], codes[0], template_paper(CLI_TEMPLATE), "veltrim-cli --printer")
        check_job(jobs[1], second[0], "收据" + UI_RECEIPT, UI_RECEIPT, template_paper(UI_TEMPLATE), "direct print")
        print("PASS")
        return 0
    except (Failure, e2e.CaseFailure) as e:
        print("FAIL: %s" % e)
        return 1
    finally:
        cups.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
