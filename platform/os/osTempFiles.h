#pragma once
// The process's private temporary folder: $TMPDIR (or /tmp) +
// "/tralo-<uid>-XXXXXX", made by mkdtemp with mode 0700 on first use and
// removed with its content when the process exits. Names in it are never
// predictable, and files are created exclusively.
#include <QString>

// The folder path, without trailing "/"; empty when it cannot be created.
QString TempFolder();

// A new empty file (mode 0600, created with O_EXCL) named APrefix followed by
// random characters; APrefix is cut to letters, digits, "-", "_" and ".".
// Empty when it cannot be created.
QString CreateTempFile(const QString &APrefix);

// Removes the folder now (it is made again on the next use); for programs
// that leave through a path where static destructors do not run.
void RemoveTempFolder();
