#pragma once
// The process's private temporary folder: $TMPDIR (or /tmp) +
// "/tralo-<uid>-<pid>-XXXXXX", made by mkdtemp with mode 0700 on first use
// (and used only when lstat finds it so: a folder of this user with mode
// 0700) and removed with its content when the process exits. Names in it
// are never predictable, and files are created exclusively. Every temporary
// file of the programs lives in it (the database of a transfer, backup
// copies, downloads).
//
// As root the folder lies only below a folder that no one else can change
// (root's, and so every folder above it, none writable by others unless it
// has the sticky bit): $TMPDIR when it is one, else /tmp, else /var/tmp;
// with none of them there are no temporary files. Under "sudo -E" TMPDIR is
// the user's, who could otherwise swap what root wrote.
//
// A process that is killed cannot remove its folder. So the folder is held
// with a shared flock(2) for as long as its process lives (the kernel drops
// the lock with the process), and the programs call
// RemoveStaleTempFolders at their start:
//
//   RemoveStaleTempFolders();   // folders of dead processes of this user go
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

// Removes the private folders that processes of this user left behind: a
// folder named "tralo-<uid>-<pid>-XXXXXX" with this user's uid, owned by
// this user, whose process no longer exists and whose lock nobody holds
// (taken exclusively, without waiting, while it is removed). Anything else
// stays: other users' folders, symbolic links, other names. Returns how
// many folders went.
int RemoveStaleTempFolders();
