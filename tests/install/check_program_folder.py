#!/usr/bin/python3
"""The build's program folder holds both programs and every file they read,
and the main program started there, in a new user account, makes its
database and finds its quick help, offline template, reports, help with its
pictures, translation memory and the updater that "Tralo Updates starten..."
starts.

Usage: check_program_folder.py PROGRAM_FOLDER SOURCE_FOLDER"""

import os
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import programfolder as pf  # noqa: E402


def main():
    folder, source_dir = sys.argv[1], sys.argv[2]
    try:
        pf.check_folder(folder, source_dir)
        with tempfile.TemporaryDirectory(prefix="tralo-programfolder-") as root:
            pf.check_first_start(os.path.join(folder, "TraloCalculation"), folder, pf.sandbox_env(root))
    except pf.Failure as e:
        print(f"FAIL: {e}", file=sys.stderr)
        return 1
    print(f"{folder}: both programs and their files, found by the program")
    return 0


if __name__ == "__main__":
    sys.exit(main())
