"""What a program folder of Tralo Kalkulation holds, and a run of the main
program's installation check in a user account of its own.

Used by the checks of the build's program folder and of an installation, so
both hold the folder to the same list."""

import filecmp
import glob
import os
import re
import subprocess
from xml.etree import ElementTree

PROGRAMS = ("TraloCalculation", "TraloUpdates")
DATABASE_NAME = "Meine Tralo Kalkulationen.qldb"
XML_NS = "http://www.w3.org/XML/1998/namespace"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def sqlite(path, sql):
    """The sqlite3 command's answer to one statement, read-only."""
    out = subprocess.run(["sqlite3", "-readonly", "-batch", path, sql],
                         capture_output=True, text=True, timeout=60)
    check(out.returncode == 0, f"sqlite3 {path}: {out.stderr.strip()}")
    return out.stdout.strip()


def shipped_languages(source_dir):
    """The language modules the build makes: one per complete translation."""
    names = []
    for ts in sorted(glob.glob(os.path.join(source_dir, "resources/translations/TraloCalculation.*.ts"))):
        with open(ts, encoding="utf-8") as f:
            if 'type="unfinished"' not in f.read():
                names.append(os.path.basename(ts)[:-len(".ts")] + ".lang")
    return names


def files_below(root):
    """The files below root, by their paths relative to it."""
    return sorted(os.path.relpath(os.path.join(path, name), root)
                  for path, _, names in os.walk(root) for name in names)


def check_folder(folder, source_dir):
    """Both programs and every file they read beside them lie in folder."""
    for program in PROGRAMS:
        path = os.path.join(folder, program)
        check(os.path.isfile(path) and os.access(path, os.X_OK), f"{path} is no program")
        with open(path, "rb") as f:
            check(f.read(4) == b"\x7fELF", f"{path} is no ELF program")

    store = os.path.join(folder, "TraloCalculation.qrep")
    check(os.path.isfile(store), f"{store} is missing")
    check(int(sqlite(store, "SELECT count(*) FROM tItem WHERE itemType = 10")) > 0,
          f"{store} holds no report")

    resources = os.path.join(folder, "TraloCalculation.qres")
    check(os.path.isfile(resources), f"{resources} is missing")
    check(int(sqlite(resources, "SELECT count(*) FROM tResource WHERE resCategory = 1")) > 0,
          f"{resources} holds no quick help")
    check(int(sqlite(resources, "SELECT count(*) FROM tResource WHERE resCategory = 5 "
                                "AND substr(resDataFile, 1, 15) = CAST('SQLite format 3' AS BLOB)")) > 0,
          f"{resources} holds no offline template")

    memory = os.path.join(folder, "TraloCalculation.qtmx")
    check(os.path.isfile(memory), f"{memory} is missing")
    entries = ElementTree.parse(memory).getroot()
    for language in ("fr", "it"):
        translated = entries.findall(f"./*/text[@{{{XML_NS}}}lang='{language}']")
        check(len(translated) == len(entries) > 0, f"{memory}: {len(translated)} of {len(entries)} entries in {language}")

    # The help folder with its pictures, each file as the sources hold it.
    help_dir = os.path.join(folder, "TraloCalculation-ch-de")
    help_source = os.path.join(source_dir, "resources/help/ch-de")
    check(os.path.isdir(help_dir), f"{help_dir} is missing")
    shipped, held = files_below(help_source), files_below(help_dir)
    check(held == shipped, f"{help_dir} holds {held}, not {shipped}")
    check(any(name.endswith(".png") for name in shipped), f"{help_source} shows no picture")
    for name in shipped:
        check(filecmp.cmp(os.path.join(help_source, name), os.path.join(help_dir, name), shallow=False),
              f"{os.path.join(help_dir, name)} differs from the one in {help_source}")

    for module in shipped_languages(source_dir):
        check(os.path.isfile(os.path.join(folder, module)), f"language module {module} is missing")


def sandbox_env(root):
    """A user account of its own below root: HOME, the XDG folders, TMPDIR."""
    env = dict(os.environ)
    folders = {
        "HOME": "home",
        "XDG_CONFIG_HOME": "home/.config",
        "XDG_DATA_HOME": "home/.local/share",
        "XDG_CACHE_HOME": "home/.cache",
        "XDG_STATE_HOME": "home/.local/state",
        "XDG_RUNTIME_DIR": "runtime",
        "XDG_CONFIG_DIRS": "etc/xdg",
        "XDG_DATA_DIRS": "usr/share",
        "TMPDIR": "tmp",
    }
    for var, sub in folders.items():
        path = os.path.join(root, sub)
        os.makedirs(path, exist_ok=True)
        env[var] = path
    os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
    os.makedirs(os.path.join(env["HOME"], "Documents"), exist_ok=True)
    env["QT_QPA_PLATFORM"] = "offscreen"
    return env


LINE = re.compile(r"^([a-z-]+): (ok|missing)(?: (.*))?$")


def run_check(program, env):
    """Starts program with -check-installation; its lines as {name: (ok, detail)}."""
    out = subprocess.run([program, "-check-installation"], env=env, capture_output=True,
                         text=True, timeout=180)
    items = {}
    for line in out.stdout.splitlines():
        m = LINE.match(line)
        if m:
            items[m.group(1)] = (m.group(2) == "ok", m.group(3) or "")
    return out.returncode, items, out.stdout + out.stderr


def check_first_start(program, folder, env):
    """The first start of program in env makes its database, shows the quick
    help and finds the offline template, the reports, the help, the
    translation memory and the updater, all beside it in folder."""
    code, items, output = run_check(program, env)
    for name in ("database", "quickhelp", "offline-template", "reports", "help", "translation-memory", "updater",
                 "messages"):
        check(name in items, f"{program} -check-installation reports no {name}:\n{output}")
        check(items[name][0], f"{name} missing:\n{output}")
    check(code == 0, f"{program} -check-installation ended with {code}:\n{output}")

    database = os.path.join(env["HOME"], "Documents", DATABASE_NAME)
    check(items["database"][1] == database, f"database {items['database'][1]}, not {database}")
    check(sqlite(database, "PRAGMA integrity_check") == "ok", f"{database} is damaged")
    check(sqlite(database, "PRAGMA foreign_key_check") == "", f"{database} breaks its foreign keys")
    check(int(sqlite(database, "SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                               "AND name IN ('tObjekt', 'tObjektVertrag', 'tArbeitsposition')")) == 3,
          f"{database} lacks the calculation tables")

    real = os.path.realpath(folder)
    check(items["updater"][1] == os.path.join(real, "TraloUpdates"),
          f"updater looked for as {items['updater'][1]}, not beside the program in {real}")
    check(items["help"][1] == os.path.join(real, "TraloCalculation-ch-de"),
          f"help looked for as {items['help'][1]}")
    return items

