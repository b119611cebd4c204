#pragma once
// A file's modification time as TDateTime in local time.
#include "platform/rtl/rtlDateTime.h"

#include <QString>

// Sets the modification time (the access time stays); false on failure.
bool SetFileModified(const QString &AFileName, TDateTime AValue);
// False when the file cannot be examined.
bool GetFileModified(const QString &AFileName, TDateTime &AValue);
