#pragma once
// TTraloInstallationXML: the register of what the updater installed, read to
// decide which products to list and whether a module needs an update, and
// written after each installed module. Despite the name it is an INI file,
// "TraloInstallation.config" in the folder of the switch "outputpath", else
// beside the updater:
//   [products]  {product GUID}=1
//   [modules]   {module GUID}=<installed build>
// Keys are the ids as the catalogue or the command line gives them and are
// found without regard to case. Every write goes to the file at once and
// replaces it atomically under a lock (TIniFile), so two updaters may register
// at the same time and readers always see a whole file.
//
//   TTraloInstallationXML Reg;
//   if (Reg.GetModuleBuildInstalled(ModuleId) < Build) {
//     ... install ...
//     Reg.RegisterModule(ModuleId, Build);      // raises EIniFileException
//   }
#include "platform/os/osIniFile.h"

#include <QString>

class TTraloInstallationXML
{
public:
  TTraloInstallationXML();
  // The register in AFolder (the target folder the caller determined).
  explicit TTraloInstallationXML(const QString &AFolder);

  QString Filename() const { return FFilename; }

  bool IsProductInstalled(const QString &AProductID) const;
  // The installed build; -1 when the module is missing or its value is not a
  // decimal number within 32 bits.
  int GetModuleBuildInstalled(const QString &AModuleID) const;
  // Writes raise EIniFileException when the file cannot be written or the id
  // cannot stand as a key (line breaks, "=", a leading "[" or ";").
  void RegisterProduct(const QString &AProductID);
  void RegisterModule(const QString &AModuleID, int ABuild);
  // Writes are immediate; nothing to load or save.
  void Reload() {}
  void Save() {}

private:
  QString FFilename;
  TIniFile FIni;
};
