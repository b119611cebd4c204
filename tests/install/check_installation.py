#!/usr/bin/python3
"""`cmake --install` into a new prefix gives an installation that works as the
build does: the program folder holds both programs and their files, the main
program started through bin/ in a new user account makes its database and
finds its quick help, offline template, reports, help with its pictures,
translation memory and the installed updater, and the updater starts there;
the desktop entries, icons and AppStream metainfo pass desktop-file-validate
and appstreamcli; the polkit action that lets pkexec open the updater's
window is valid against polkit's DTD and names the updater where it lies;
`cpack -G DEB` packages the same tree with Debian's copyright file (read by
python3-debian), and the programs run from the unpacked package too.

Usage: check_installation.py BUILD_FOLDER SOURCE_FOLDER CMAKE CPACK"""

import configparser
import glob
import os
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import programfolder as pf  # noqa: E402
from programfolder import check  # noqa: E402

PROGRAM_FOLDER = "lib/tralo"
UPDATER_PRODUCT = "{DD8CBBA9-28F5-4D77-A5B1-FB353B7FF9A3}"


def run(args, **kw):
    out = subprocess.run(args, capture_output=True, text=True, timeout=300, **kw)
    check(out.returncode == 0, f"{' '.join(args)} ended with {out.returncode}:\n{out.stdout}{out.stderr}")
    return out.stdout


def check_links(prefix):
    for program in pf.PROGRAMS:
        link = os.path.join(prefix, "bin", program)
        check(os.path.islink(link) and not os.path.isabs(os.readlink(link)),
              f"{link} is no relative link")
        check(os.path.realpath(link) == os.path.realpath(os.path.join(prefix, PROGRAM_FOLDER, program)),
              f"{link} leads to {os.path.realpath(link)}")


def check_updater_starts(prefix, env):
    """The installed updater starts through bin/ and registers itself in
    TraloInstallation.config beside its program file; it is then ended."""
    register = os.path.join(prefix, PROGRAM_FOLDER, "TraloInstallation.config")
    updater = subprocess.Popen([os.path.join(prefix, "bin", "TraloUpdates")], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 60
        registered = False
        while time.monotonic() < deadline and updater.poll() is None and not registered:
            time.sleep(0.1)
            parser = configparser.ConfigParser()
            parser.optionxform = str
            registered = bool(parser.read(register)) and parser.has_option("products", UPDATER_PRODUCT)
        check(registered, f"the updater did not register itself in {register} "
                          f"(it ended with {updater.poll()})")
    finally:
        updater.terminate()
        try:
            updater.wait(20)
        except subprocess.TimeoutExpired:
            updater.kill()
            updater.wait()


def check_desktop_files(prefix):
    share = os.path.join(prefix, "share")
    entries = sorted(glob.glob(os.path.join(share, "applications", "*.desktop")))
    check(len(entries) == len(pf.PROGRAMS), f"desktop entries: {entries}")
    run(["desktop-file-validate"] + entries)
    started = set()
    for entry in entries:
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str
        parser.read(entry, encoding="utf-8")
        group = parser["Desktop Entry"]
        program = group["Exec"].split()[0]
        started.add(program)
        check(os.path.isfile(os.path.join(prefix, "bin", program)), f"{entry} starts {program}, not in bin/")
        icon = os.path.join(share, "icons/hicolor/scalable/apps", group["Icon"] + ".svg")
        check(os.path.isfile(icon), f"{entry} shows the icon {icon}, which is missing")
        check(ET.parse(icon).getroot().tag == "{http://www.w3.org/2000/svg}svg", f"{icon} is no SVG")
    check(started == set(pf.PROGRAMS), f"the desktop entries start {started}")

    metainfo = sorted(glob.glob(os.path.join(share, "metainfo", "*.metainfo.xml")))
    check(len(metainfo) == len(pf.PROGRAMS), f"metainfo files: {metainfo}")
    for path in metainfo:
        root = ET.parse(path).getroot()
        langs = {s.get("{http://www.w3.org/XML/1998/namespace}lang") for s in root.findall("summary")}
        check(langs == {None, "de"}, f"{path}: summaries in {langs}, not English and German")
    run(["appstreamcli", "validate", "--no-net"] + metainfo)
    # Also whether each component's desktop entry is installed beside it.
    run(["appstreamcli", "validate-tree", "--no-net", prefix])


POLICY = "share/polkit-1/actions/ch.tralo.TraloUpdates.policy"
POLKIT_DTD = "/usr/share/polkit-1/policyconfig-1.dtd"


def check_polkit(usr, root=""):
    """The action under USR (the prefix, or the package's usr/ below ROOT):
    valid for polkit, every action allows the window and names an updater
    that exists; both the link in bin/ and the program itself are named."""
    policy = os.path.join(root + usr, POLICY)
    run(["xmllint", "--noout", "--nonet", "--dtdvalid", POLKIT_DTD, policy])
    named = set()
    for action in ET.parse(policy).getroot().findall("action"):
        notes = {a.get("key"): a.text for a in action.findall("annotate")}
        check(notes.get("org.freedesktop.policykit.exec.allow_gui") == "true",
              f"{policy}: {action.get('id')} does not allow the window")
        path = notes.get("org.freedesktop.policykit.exec.path", "")
        check(os.path.isfile(root + path), f"{policy}: {action.get('id')} names {path}, which is missing")
        named.add(path)
    wanted = {os.path.join(usr, "bin/TraloUpdates"), os.path.join(usr, PROGRAM_FOLDER, "TraloUpdates")}
    check(named == wanted, f"{policy} names {named}, not {wanted}")


def check_copyright(path):
    """Debian's machine-readable copyright file, as python3-debian reads it."""
    from debian import copyright as dep5
    with open(path, encoding="utf-8") as f:
        parsed = dep5.Copyright(f, strict=True)
    check(parsed.header.upstream_name == "Tralo Kalkulation", f"{path}: {parsed.header.upstream_name}")
    everything = parsed.find_files_paragraph("usr/lib/tralo/TraloCalculation")
    check(everything is not None and "Tralo Software AG" in everything.copyright,
          f"{path} does not cover the programs")


def check_package(build, cpack, folder):
    """cpack -G DEB of the same install rules; returns the package file."""
    run([cpack, "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", folder])
    packages = glob.glob(os.path.join(folder, "*.deb"))
    check(len(packages) == 1, f"cpack made {packages}")
    package = packages[0]
    listed = {line.split()[-1] if " -> " not in line else line.split()[-3]
              for line in run(["dpkg-deb", "-c", package]).splitlines()}
    wanted = [f"./usr/{PROGRAM_FOLDER}/{f}" for f in pf.PROGRAMS + ("TraloCalculation.qrep", "TraloCalculation.qres",
                                                                   "TraloCalculation.qtmx",
                                                                   "TraloCalculation-ch-de/index.html",
                                                                   "TraloCalculation-ch-de/bilder/hauptfenster.png")]
    wanted += [f"./usr/bin/{p}" for p in pf.PROGRAMS]
    wanted += [f"./usr/{POLICY}", "./usr/share/doc/tralo-kalkulation/copyright"]
    for p in pf.PROGRAMS:
        wanted += [f"./usr/share/applications/ch.tralo.{p}.desktop",
                   f"./usr/share/icons/hicolor/scalable/apps/ch.tralo.{p}.svg",
                   f"./usr/share/metainfo/ch.tralo.{p}.metainfo.xml"]
    for path in wanted:
        check(path in listed, f"{package} lacks {path}")
    depends = run(["dpkg-deb", "-f", package, "Depends"])
    for library in ("libqt6widgets6", "libsqlite3-0", "libxml2"):
        check(library in depends, f"{package} does not depend on {library}: {depends}")
    return package


def main():
    build, source, cmake, cpack = sys.argv[1:5]
    try:
        with tempfile.TemporaryDirectory(prefix="tralo-installation-") as root:
            prefix = os.path.join(root, "prefix")
            run([cmake, "--install", build, "--prefix", prefix])
            folder = os.path.join(prefix, PROGRAM_FOLDER)
            pf.check_folder(folder, source)
            check_links(prefix)
            pf.check_first_start(os.path.join(prefix, "bin", "TraloCalculation"), folder,
                                 pf.sandbox_env(os.path.join(root, "user")))
            check_updater_starts(prefix, pf.sandbox_env(os.path.join(root, "user")))
            check_desktop_files(prefix)
            check_polkit(prefix)

            package = check_package(build, cpack, os.path.join(root, "package"))
            unpacked = os.path.join(root, "unpacked")
            run(["dpkg-deb", "-x", package, unpacked])
            check_polkit("/usr", unpacked)
            check_copyright(os.path.join(unpacked, "usr/share/doc/tralo-kalkulation/copyright"))
            pf.check_first_start(os.path.join(unpacked, "usr/bin/TraloCalculation"),
                                 os.path.join(unpacked, "usr", PROGRAM_FOLDER),
                                 pf.sandbox_env(os.path.join(root, "packageuser")))
    except pf.Failure as e:
        print(f"FAIL: {e}", file=sys.stderr)
        return 1
    print("installation and package: complete, and the programs run from them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
