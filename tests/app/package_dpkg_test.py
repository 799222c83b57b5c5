#!/usr/bin/env python3
"""The .deb installed, upgraded and removed by dpkg itself, in a private root.

dpkg works on a root of the test's own (--root: its database is
ROOT/var/lib/dpkg, its log ROOT/var/log), never on this machine's.

  1. `cpack -G DEB` makes package A; `dpkg -i` installs it.
  2. An ordinary user (nobody, when the test runs as root) whose home is
     ROOT/home runs the installed veltrim-cli once, which prepares the data
     folder, and edits one print style.
  3. Package B is A unpacked (dpkg-deb -R) with a higher version, an
     upgrade-script database with a script of a new revision and changed
     templates of both delivered styles (the upgrade test's version B),
     packed again with dpkg-deb -b; `dpkg -i` B upgrades A.
  4. The user runs veltrim-cli again: the script ran exactly once, the
     unedited style is B's, the edited one is the user's.
  5. `dpkg -r`, then `dpkg --purge`: no path `dpkg -L` listed remains under
     the root, and the user's data folder is as it was.

Skips (exit 77) when dpkg, dpkg-deb or cpack are missing.
Run:  python3 tests/app/package_dpkg_test.py --build-dir build
"""

import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import exit_and_restart_test as e2e  # noqa: E402
import installed_program_test as installed  # noqa: E402
import package_test  # noqa: E402
import package_upgrade_test as upgrade  # noqa: E402
from package_upgrade_test import Failure, check  # noqa: E402

SKIP = 77
PACKAGE = "veltrim"


class PrivateDpkg:
    """dpkg on a root of its own: the admin files it needs are made here."""

    def __init__(self, root):
        self.root = root
        admin = os.path.join(root, "var", "lib", "dpkg")
        for folder in ("info", "updates", "triggers"):
            os.makedirs(os.path.join(admin, folder))
        for name in ("status", "available"):
            open(os.path.join(admin, name), "w").close()
        os.makedirs(os.path.join(root, "var", "log"))
        self.log = os.path.join(root, "var", "log", "dpkg.log")

    def run(self, *args):
        # The machine's dpkg.cfg.d may leave out documentation (path-exclude); this root takes every file.
        options = ["--root=" + self.root, "--log=" + self.log, "--path-include=*", "--force-depends"]
        if os.getuid() != 0:
            options.append("--force-not-root")
        r = subprocess.run(["dpkg"] + options + list(args), capture_output=True, text=True, timeout=300)
        if r.returncode != 0:
            raise Failure("dpkg %s -> %d: %s%s" % (" ".join(args), r.returncode, r.stdout, r.stderr))
        return r.stdout

    def status(self):
        """(Status, Version) of the package, or None when dpkg does not know it."""
        r = subprocess.run(["dpkg-query", "--root=" + self.root, "-W", "-f", "${db:Status-Abbrev}|${Version}",
                            PACKAGE], capture_output=True, text=True)
        if r.returncode != 0:
            return None
        abbrev, version = r.stdout.split("|")
        return abbrev.strip(), version

    def listed(self):
        return [line for line in self.run("-L", PACKAGE).splitlines() if line and line != "/."]


def field(tree, name):
    with open(os.path.join(tree, "DEBIAN", "control"), encoding="utf-8") as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split(":", 1)[1].strip()
    raise Failure("the control file has no %s" % name)


def write_md5sums(tree):
    """DEBIAN/md5sums for the files as they are now, so `dpkg --verify` holds for B too."""
    lines = []
    for folder, dirs, files in os.walk(tree):
        dirs[:] = sorted(d for d in dirs if os.path.relpath(os.path.join(folder, d), tree) != "DEBIAN")
        for name in sorted(files):
            path = os.path.join(folder, name)
            if os.path.islink(path):
                continue
            lines.append("%s  %s\n" % (hashlib.md5(upgrade.read(path)).hexdigest(), os.path.relpath(path, tree)))
    with open(os.path.join(tree, "DEBIAN", "md5sums"), "w", encoding="utf-8") as f:
        f.writelines(lines)


def make_package_b(build_dir, deb_a, work):
    """Package A unpacked, given version B's scripts and styles and a higher version, packed again."""
    tree = os.path.join(work, "package-b")
    subprocess.run(["dpkg-deb", "-R", deb_a, tree], check=True)
    version_a = field(tree, "Version")
    version_b = version_a + "+1"
    control = os.path.join(tree, "DEBIAN", "control")
    with open(control, encoding="utf-8") as f:
        text = f.read()
    with open(control, "w", encoding="utf-8") as f:
        f.write(text.replace("Version: %s\n" % version_a, "Version: %s\n" % version_b, 1))
    changed = upgrade.make_version_b(build_dir, os.path.join(tree, "usr"), work)
    write_md5sums(tree)
    deb_b = os.path.join(work, "%s_%s.deb" % (PACKAGE, version_b))
    r = subprocess.run(["dpkg-deb", "--root-owner-group", "-b", tree, deb_b], capture_output=True, text=True)
    if r.returncode != 0:
        raise Failure("dpkg-deb -b failed: " + r.stderr.strip())
    updatecfg = upgrade.read(os.path.join(tree, "usr", "share", "veltrim", "TP_updatecfg8.1.db"))
    return deb_b, version_a, version_b, changed, updatecfg


def check_removal(dpkg, listed, user, data_before, action):
    dpkg.run(action, PACKAGE)
    left = [p for p in listed if os.path.lexists(os.path.join(dpkg.root, p.lstrip("/")))]
    check(not left, "after dpkg %s none of the package's %d paths remains%s"
          % (action, len(listed), (": " + ", ".join(left[:10])) if left else ""))
    check(installed.snapshot(user.data) == data_before, "after dpkg %s the user's data folder is untouched" % action)


def lifecycle(build_dir, work):
    deb_a = package_test.make_package(build_dir, os.path.join(work, "cpack"))
    root = os.path.join(work, "root")
    os.makedirs(root)
    dpkg = PrivateDpkg(root)

    dpkg.run("-i", deb_a)
    version_a = subprocess.run(["dpkg-deb", "-f", deb_a, "Version"], capture_output=True, text=True).stdout.strip()
    check(dpkg.status() == ("ii", version_a), "package A %s is installed in the private root" % version_a)

    user = upgrade.User(root, os.path.join(root, "usr"))
    user.start()
    check(user.setting("dbver", 1) == "2" and user.setting("pagesize", 0) == "30",
          "the first start of the installed veltrim-cli prepares the data folder at revision 2, page size 30")
    edited_path = os.path.join(user.data, "Print", "ss_receipt_n1.fr3")
    edited = upgrade.read(edited_path).replace(b"</", b"<!-- the shop's own -->\n</", 1)
    with open(edited_path, "wb") as f:
        f.write(edited)

    deb_b, _, version_b, changed, updatecfg = make_package_b(build_dir, deb_a, work)
    dpkg.run("-i", deb_b)
    check(dpkg.status() == ("ii", version_b), "package B %s upgrades A in place" % version_b)
    share = os.path.join(root, "usr", "share", "veltrim")
    check(upgrade.read(os.path.join(share, "TP_updatecfg8.1.db")) == updatecfg
          and upgrade.read(os.path.join(share, "Print", "ss_receipt_y1.fr3")) == changed["ss_receipt_y1.fr3"],
          "the root holds B's upgrade scripts and styles")
    verify = subprocess.run(["dpkg", "--root=" + root, "--verify", PACKAGE], capture_output=True, text=True)
    check(verify.returncode == 0 and not verify.stdout.strip(),
          "dpkg --verify finds every file as B delivered it" + verify.stdout)

    user.start()
    user.start()
    check(user.setting("pagesize", 0) == "31", "B's new script ran exactly once (page size 30 -> 31)" + user.error_log())
    check(user.setting("dbver", 1) == "3", "the database is at B's revision 3")
    check(upgrade.read(os.path.join(user.data, "Print", "ss_receipt_y1.fr3")) == changed["ss_receipt_y1.fr3"],
          "the unedited style is B's")
    check(upgrade.read(edited_path) == edited, "the edited style is kept")

    listed = dpkg.listed()
    check(any(p.endswith("/bin/veltrim-cli") for p in listed), "dpkg -L lists the package's %d paths" % len(listed))
    data_before = installed.snapshot(user.data)
    check_removal(dpkg, listed, user, data_before, "-r")
    check_removal(dpkg, listed, user, data_before, "--purge")
    status = dpkg.status()
    check(status is None or status[0] == "un", "after the purge dpkg knows the package no more (%s)" % (status,))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    args = parser.parse_args()
    missing = [tool for tool in ("dpkg", "dpkg-deb", "dpkg-query", "cpack") if shutil.which(tool) is None]
    if missing:
        print("skipped: %s not installed" % ", ".join(missing))
        return SKIP
    work = tempfile.mkdtemp(prefix="veltrim-dpkg-")
    os.chmod(work, 0o755)
    try:
        lifecycle(os.path.abspath(args.build_dir), work)
        print("PASS")
        return 0
    except (Failure, installed.Failure, package_test.Failure, e2e.CaseFailure, subprocess.CalledProcessError) as e:
        print("FAIL: %s" % e)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
