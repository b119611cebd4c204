#pragma once
// TTempFile: the process's private temporary folder and new unique files in
// it (see platform/os/osTempFiles.h: the folder is made with mode 0700 and
// files are created exclusively, so their names cannot be taken over).
//
//   const QString Download = TTempFile::GetTempFileName(QStringLiteral("upd"));
//   if (Download.isEmpty()) ...                  // no temporary folder
#include <QString>

class TTempFile
{
public:
  // The folder with a trailing "/"; empty when it cannot be created.
  static QString GetTempDir();
  // A new empty file in that folder whose name starts with APre; empty when
  // it cannot be created.
  static QString GetTempFileName(const QString &APre);
};
