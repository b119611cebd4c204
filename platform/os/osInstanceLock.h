#pragma once
// TInstanceLock: which programs of the suite run, per module GUID. Two lock
// files in the user's runtime folder ($XDG_RUNTIME_DIR/tralo):
// "tralo-{GUID}.running" is held shared by every running instance, and
// "tralo-{GUID}.single" exclusively by the one instance that owns the
// single-instance check. The kernel drops both when the process ends, and
// the descriptors are closed on exec, so started programs do not inherit them.
//
// Lock folders and files are used only as they should be (TFileLock::LockIn:
// a private folder that is no link, regular files of its owner, opened
// without following links or waiting), and probes never wait; anything else
// in their place (a pipe, a link) counts as no instance and is never locked.
// As root, other users' folders are the users' to fill, so the updater asks
// the processes themselves (ProgramsRunningFrom).
#include "platform/os/osFileLock.h"

#include <QString>
#include <QStringList>
#include <QUuid>

class TInstanceLock
{
public:
  explicit TInstanceLock(const QUuid &AModuleGuid);
  // Accepts the braced GUID text in either case; anything else gives an
  // invalid lock whose operations fail.
  explicit TInstanceLock(const QString &AModuleGuid);

  bool IsValid() const { return !FGuid.isEmpty(); }
  // The GUID in its upper-case braced form; empty when invalid.
  QString Guid() const { return FGuid; }

  // Marks this process as a running instance until the object goes (every
  // instance does this, also one started with "m" or "restart").
  bool HoldRunning();
  // Takes the single-instance lock without waiting; false while another
  // process holds it.
  bool TryTakeSingle();
  // Takes the running lock exclusively without waiting and keeps it until
  // ReleaseRunning, so no instance of the module runs meanwhile: one started
  // now waits in HoldRunning. False while an instance runs. In the own lock
  // folder the folder and file are made when missing; in another folder
  // (another user's, ALockFolder) a missing file means no instance there,
  // and nothing is held.
  bool TryHoldRunningExclusive(const QString &ALockFolder = QString());
  void ReleaseSingle() { FSingle.Release(); }
  void ReleaseRunning() { FRunning.Release(); }

  // True while any process holds the running lock of that module. Probes
  // with an exclusive non-blocking lock that is released at once.
  static bool IsRunning(const QUuid &AModuleGuid);
  static bool IsRunning(const QString &AModuleGuid);
  // The same probe in another lock folder (another user's).
  static bool IsRunningIn(const QString &ALockFolder, const QString &AModuleGuid);

  // The modules of the programs that run from AProgramFolder: the GUIDs of
  // the running-lock files ("tralo-{GUID}.running") that processes whose
  // program file (/proc/<pid>/exe) lies in that folder hold open, whatever
  // folder those files are in. Only names are read, no file is opened; other
  // users' processes are seen only by root. Upper-case braced GUIDs.
  static QStringList ProgramsRunningFrom(const QString &AProgramFolder);

  // The lock folder and file names; empty when the GUID is not valid.
  static QString LockFolder();
  static QString RunningFileName(const QString &AModuleGuid);
  static QString SingleFileName(const QString &AModuleGuid);

private:
  QString FGuid;
  TFileLock FRunning;
  TFileLock FSingle;
};
