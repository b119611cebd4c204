#pragma once
// TSimpleRegistry: registry access under the application key, with window
// placements kept as 20-byte binary values named by a prefix and the form.
#include "platform/os/osRegistry.h"

#include <QString>

enum TWindowState { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

// The stored placement: the state and the normal bounds.
struct TWindowPlacement
{
  TWindowState State = wsNormal;
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;

  QByteArray ToBytes() const;
  // False unless the bytes are exactly one 20-byte record.
  static bool FromBytes(const QByteArray &ABytes, TWindowPlacement &APlacement);
};

class TSimpleRegistry : public TRegistry
{
public:
  // Sets the root when ARoot is given and opens APath (creating it) when not empty.
  explicit TSimpleRegistry(TRegistryRoot ARoot = HKEY_CURRENT_USER, const QString &APath = {});

  QString Path() const { return CurrentPath(); }
  // Remembers the path as the last one and opens it, creating it; the other
  // registry, if any, follows.
  void SetPath(const QString &APath);
  void SetRoot(TRegistryRoot ARoot);
  QString DefaultPath() const { return FDefaultPath; }
  void SetDefaultPath(const QString &APath) { FDefaultPath = APath; }
  QString SaveWindowPrefix() const { return FSaveWindowPrefix; }
  void SetSaveWindowPrefix(const QString &APrefix) { FSaveWindowPrefix = APrefix; }
  // A second registry that follows every change of path (not owned).
  void SetOther(TSimpleRegistry *AOther) { FOther = AOther; }

  void MoveToDefaultPath();
  void MoveToLastPath();

  // The string value, or ADefault when it is missing or empty; never raises.
  QString ReadString(const QString &AKey, const QString &ADefault) const;
  using TRegistry::ReadString;

  // Placement values: prefix + key (binary) and prefix + key + "Data" (text).
  // Reading gives false when no valid placement is stored; errors are swallowed.
  bool ReadWindowPlacement(const QString &AKey, TWindowPlacement &APlacement) const;
  QString ReadWindowData(const QString &AKey) const;
  // Writes both values; errors are swallowed, as a lost placement is harmless.
  void WriteWindowPlacement(const QString &AKey, const TWindowPlacement &APlacement,
                            const QString &ASpecialData);

private:
  TSimpleRegistry *FOther = nullptr;
  QString FLastPath;
  QString FDefaultPath;
  QString FSaveWindowPrefix;
};
