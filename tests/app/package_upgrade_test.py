#!/usr/bin/env python3
"""An installed package upgraded in place reaches a user who started it before.

  1. Version A is installed into a fresh prefix (`cmake --install`); an
     ordinary user (nobody, when the test runs as root) runs veltrim-cli once,
     which prepares ~/.local/share/Veltrim: the databases and the print styles
     are copied, the delivered files that stay the package's are not.
  2. The user edits one delivered print style.
  3. Version B is installed into the same prefix: the same build, shipping an
     upgrade-script database with a script of a new revision (made with the
     project's own make_databases from data/sql plus that script) and changed
     templates of both delivered styles.
  4. The user runs veltrim-cli twice more: the script ran exactly once (it adds
     1 to the page-size setting, so a second run would show), the database is
     at the new revision with one pre-upgrade backup beside it, the unedited
     style is B's and the edited one is the user's.
  5. Nothing was written into the prefix by the user's runs.

Run:  python3 tests/app/package_upgrade_test.py --build-dir build
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import exit_and_restart_test as e2e  # noqa: E402
import installed_program_test as installed  # noqa: E402

SOURCE_DIR = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SHARED_ONLY = ["TP_updatecfg8.1.db", "Navigator", "Print_bak", "Template", "TP_updatelog8.1.txt", "自述文件.txt"]
NEW_SCRIPT = ("INSERT INTO detaildb(recid,versionno,flag,content) VALUES "
              "(1,3,0,'update xt_accountset set cfgvalues=cfgvalues+1 where typeflag=0 and cfgkey=''pagesize''');\n")


class Failure(Exception):
    pass


def check(condition, text):
    if not condition:
        raise Failure(text)
    print("ok: " + text)


class User:
    def __init__(self, work, prefix):
        self.prefix = prefix
        self.account = installed.ordinary_user()
        self.home = os.path.join(work, "home")
        os.makedirs(self.home)
        installed.chown_tree(self.home, self.account)
        self.data = os.path.join(self.home, ".local", "share", "Veltrim")

    def cli(self, *args):
        env = {k: v for k, v in os.environ.items() if k not in ("VELTRIM_DATA_DIR", "DBUS_SESSION_BUS_ADDRESS")}
        env.update({"HOME": self.home, "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
                    "XDG_CONFIG_HOME": os.path.join(self.home, ".config")})
        r = subprocess.run([os.path.join(self.prefix, "bin", "veltrim-cli")] + list(args), cwd=self.home, env=env,
                           capture_output=True, text=True, timeout=120, preexec_fn=installed.as_user(self.account))
        if r.returncode != 0:
            raise Failure("veltrim-cli %s -> %d: %s" % (" ".join(args), r.returncode, r.stderr.strip()))
        return r

    def start(self):
        # Any command that works on receipts prepares the folder and upgrades the database.
        return self.cli("export", "receipts", "--format", "csv", "--from", "2000-01-01", "--to", "2000-01-01", "-")

    def error_log(self):
        """The error log's lines, to name the cause when a check fails."""
        folder = os.path.join(self.data, "ErrorLog")
        if not os.path.isdir(folder):
            return ""
        text = ""
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as f:
                raw = f.read()
            text += "\n" + raw.decode("utf-16" if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else "utf-8", "replace")
        return text

    def setting(self, key, typeflag):
        rows = e2e.sqlcipher(os.path.join(self.data, "TP_datacfg8.1.db"),
                             "select cfgvalues from xt_accountset where typeflag=%d and cfgkey='%s';" % (typeflag, key))
        return rows[0] if rows else None


def read(path):
    with open(path, "rb") as f:
        return f.read()


def make_version_b(build_dir, prefix, work):
    """The scripts of version B and its changed styles, put over version A's install."""
    sql = os.path.join(work, "sql-b")
    shutil.copytree(os.path.join(SOURCE_DIR, "data", "sql"), sql)
    with open(os.path.join(sql, "updatecfg_rows.sql"), "a", encoding="utf-8") as f:
        f.write(NEW_SCRIPT)
    out = os.path.join(work, "databases-b")
    os.makedirs(out)
    r = subprocess.run([os.path.join(build_dir, "tools", "make_databases"), out, sql], capture_output=True, text=True,
                       timeout=120)
    if r.returncode != 0:
        raise Failure("make_databases failed: " + r.stderr.strip())
    share = os.path.join(prefix, "share", "veltrim")
    shutil.copyfile(os.path.join(out, "TP_updatecfg8.1.db"), os.path.join(share, "TP_updatecfg8.1.db"))
    changed = {}
    for name in ["ss_receipt_y1.fr3", "ss_receipt_n1.fr3"]:
        path = os.path.join(share, "Print", name)
        content = read(path).replace(b"</", b"<!-- version B -->\n</", 1)
        with open(path, "wb") as f:
            f.write(content)
        changed[name] = content
    return changed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir)
    work = tempfile.mkdtemp(prefix="veltrim-upgrade-")
    os.chmod(work, 0o755)
    try:
        prefix = os.path.join(work, "prefix")
        installed.install(build_dir, prefix)
        user = User(work, prefix)

        user.start()
        check(all(os.path.exists(os.path.join(user.data, n)) for n in ["TP_datacfg8.1.db", "TP_gridcfg8.1.db", "Print"]),
              "the first start copies the databases and the print styles")
        check(not any(os.path.exists(os.path.join(user.data, n)) for n in SHARED_ONLY),
              "templates, samples, welcome page, readme, change log and upgrade scripts stay in the installation")
        check(user.setting("dbver", 1) == "2" and user.setting("pagesize", 0) == "30",
              "version A leaves the database at revision 2 with page size 30")

        edited_path = os.path.join(user.data, "Print", "ss_receipt_n1.fr3")
        edited = read(edited_path).replace(b"</", b"<!-- the shop's own -->\n</", 1)
        with open(edited_path, "wb") as f:
            f.write(edited)

        installed.install(build_dir, prefix)
        version_b = make_version_b(build_dir, prefix, work)
        before = installed.snapshot(prefix)

        user.start()
        user.start()
        check(user.setting("pagesize", 0) == "31",
              "the new script ran exactly once (page size 30 -> 31)" + user.error_log())
        check(user.setting("dbver", 1) == "3", "the database is at the new revision 3")
        backups = [n for n in os.listdir(os.path.join(user.data, "自动备份数据")) if "_升级前备份_" in n]
        check(len(backups) == 1, "one backup was made before the script ran: %s" % backups)
        backup = os.path.join(user.data, "自动备份数据", backups[0])
        check(e2e.sqlcipher(backup, "select cfgvalues from xt_accountset where typeflag=0 and cfgkey='pagesize';")
              == ["30"], "the backup holds the database as it was before the script")
        check(read(os.path.join(user.data, "Print", "ss_receipt_y1.fr3")) == version_b["ss_receipt_y1.fr3"],
              "the unedited style is version B's")
        check(read(edited_path) == edited, "the edited style is kept")
        report = user.cli("check").stdout
        check("TP_updatecfg8.1.db" in report, "veltrim-cli check reads the installation's upgrade scripts:\n" + report)
        check(installed.snapshot(prefix) == before, "the user's runs wrote nothing into the prefix")
        print("PASS")
        return 0
    except (Failure, installed.Failure, e2e.CaseFailure) as e:
        print("FAIL: %s" % e)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
