/*
 * Forwards to the platform temp-file helpers, adding a trailing slash to the folder only when one
 * exists.
 */
#include "framework/TempFile.h"

#include "platform/os/osTempFiles.h"

QString TTempFile::GetTempDir()
{
  const QString folder = TempFolder();
  return folder.isEmpty() ? QString() : folder + QLatin1Char('/');
}

QString TTempFile::GetTempFileName(const QString &APre) { return CreateTempFile(APre); }
