#!/usr/bin/env python3
"""The Debian package, as a distribution's checker sees it.

  1. `cpack -G DEB` makes the package from the build into a temporary folder.
  2. lintian finds no error and no warning in it, except the tags
     data/debian/veltrim.lintian-overrides names with its reason.
  3. One release and one home page: the package's Version, the AppStream
     release, the changelog's last entry and both programs' --version agree,
     and the package's Homepage is the AppStream entry's.
  4. It recommends an input method Chinese can be typed with: fcitx5's Qt 6
     frontend or IBus, packages of this distribution.
  5. The manual pages render without groff warnings; the bash completion
     offers veltrim-cli's commands, their words and the options.

Skips (exit 77) when lintian, cpack or dpkg-deb are missing.
Run:  python3 tests/app/package_test.py --build-dir build
"""

import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SKIP = 77
APP_ID = "cn.veltrim.ReceiptPrinter"


class Failure(Exception):
    pass


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


def make_package(build_dir, out_dir):
    result = run(["cpack", "-G", "DEB", "-B", out_dir, "--config", os.path.join(build_dir, "CPackConfig.cmake")])
    if result.returncode != 0:
        raise Failure("cpack failed:\n" + result.stdout + result.stderr)
    debs = glob.glob(os.path.join(out_dir, "*.deb"))
    if len(debs) != 1:
        raise Failure("cpack made %d packages: %s" % (len(debs), debs))
    return debs[0]


def check_lintian(deb):
    args = ["lintian", "--fail-on", "error,warning", "--display-info", "--tag-display-limit", "0"]
    if os.getuid() == 0:
        args.append("--allow-root")
    result = run(args + [deb])
    print(result.stdout, end="")
    if result.returncode != 0:
        raise Failure("lintian rejects the package:\n" + result.stdout + result.stderr)


def field(deb, name):
    return run(["dpkg-deb", "-f", deb, name]).stdout.strip()


def check_one_version(deb, root):
    version = field(deb, "Version")
    if not re.fullmatch(r"\d+\.\d+\.\d+", version):
        raise Failure("package version %r is not a release x.y.z" % version)
    metainfo = ET.parse(os.path.join(root, "usr/share/metainfo", APP_ID + ".metainfo.xml")).getroot()
    releases = [r.get("version") for r in metainfo.iter("release")]
    if releases[:1] != [version]:
        raise Failure("AppStream's newest release %s, the package %s" % (releases, version))
    for program in ("veltrim", "veltrim-cli"):
        answer = run([os.path.join(root, "usr/bin", program), "--version"],
                     env=dict(os.environ, QT_QPA_PLATFORM="offscreen"), timeout=60)
        shown = re.findall(r"\d+(?:\.\d+)+", answer.stdout)
        if answer.returncode != 0 or shown != [version]:
            raise Failure("%s --version says %r, the package %s" % (program, answer.stdout, version))
    changelog = run(["sh", "-c", "gzip -dc \"$1\" | head -1", "sh",
                     os.path.join(root, "usr/share/doc/veltrim/changelog.gz")]).stdout
    if "(%s)" % version not in changelog:
        raise Failure("the changelog's last entry %r is not %s" % (changelog, version))

    homepage = field(deb, "Homepage")
    urls = [u.text for u in metainfo.iter("url") if u.get("type") == "homepage"]
    if not homepage or urls != [homepage]:
        raise Failure("Homepage %r, AppStream's %s" % (homepage, urls))


INPUT_METHODS = ["fcitx5-frontend-qt6", "ibus"]


def check_input_methods(deb):
    recommends = [alternatives.split("|") for alternatives in field(deb, "Recommends").split(",")]
    offered = [[name.strip() for name in group] for group in recommends]
    if INPUT_METHODS not in offered:
        raise Failure("Recommends %r offers no input method (%s)" % (field(deb, "Recommends"),
                                                                    " | ".join(INPUT_METHODS)))
    def known(name):
        shown = subprocess.run(["apt-cache", "show", "--no-all-versions", name], capture_output=True, text=True)
        return shown.returncode == 0 and "Package: %s" % name in shown.stdout

    # Without package lists (apt-get update never ran) apt knows only what is installed.
    if shutil.which("apt-cache") and glob.glob("/var/lib/apt/lists/*_Packages*"):
        for name in INPUT_METHODS:
            if not known(name):
                raise Failure("the recommended %s is no package of this distribution" % name)


def check_man_and_completion(root):
    for page in ("veltrim", "veltrim-cli"):
        path = os.path.join(root, "usr/share/man/man1", page + ".1.gz")
        result = run(["man", "--warnings", "-l", "-Tutf8", "-Z", path], env=dict(os.environ, LC_ALL="C.UTF-8"))
        if result.returncode != 0 or result.stderr.strip():
            raise Failure("man %s: %s" % (page, result.stderr))
    completion = os.path.join(root, "usr/share/bash-completion/completions/veltrim-cli")
    result = run(["bash", "-n", completion])
    if result.returncode != 0:
        raise Failure("the bash completion does not parse: " + result.stderr)
    check_completion(completion)


COMPLETION_CASES = [
    (["veltrim-cli", ""], "backup restore check export print import server"),
    (["veltrim-cli", "server", ""], "init migrate"),
    (["veltrim-cli", "server", "migrate", "--from-"], "--from-folder"),
    (["veltrim-cli", "--data-dir", "/tmp", "ch"], "check"),
    (["veltrim-cli", "export", ""], "receipts"),
    (["veltrim-cli", "import", "c"], "customers"),
    (["veltrim-cli", "export", "receipts", "--format", ""], "xlsx csv"),
    (["veltrim-cli", "print", "--ba"], "--backup-password-file"),
]
COMPLETE = """
source /usr/share/bash-completion/bash_completion
source "$1"; shift
COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
_veltrim_cli veltrim-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
echo "${COMPREPLY[*]}"
"""


def check_completion(completion):
    """What bash offers after each command line (when bash-completion is installed)."""
    if not os.path.exists("/usr/share/bash-completion/bash_completion"):
        print("bash-completion not installed: completions not tried")
        return
    for words, expected in COMPLETION_CASES:
        offered = run(["bash", "-c", COMPLETE, "bash", completion] + words).stdout.strip()
        if offered != expected:
            raise Failure("completing %r offers %r, not %r" % (" ".join(words), offered, expected))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    options = parser.parse_args()
    missing = [tool for tool in ("lintian", "cpack", "dpkg-deb", "man") if shutil.which(tool) is None]
    if missing:
        print("skipped: %s not installed" % ", ".join(missing))
        return SKIP
    with tempfile.TemporaryDirectory(prefix="veltrim-package-") as out_dir:
        try:
            deb = make_package(os.path.abspath(options.build_dir), out_dir)
            root = os.path.join(out_dir, "root")
            subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
            check_one_version(deb, root)
            check_input_methods(deb)
            check_man_and_completion(root)
            check_lintian(deb)
        except Failure as failure:
            print("FAIL:", failure)
            return 1
    print("ok: %s is lintian clean" % os.path.basename(deb))
    return 0


if __name__ == "__main__":
    sys.exit(main())
