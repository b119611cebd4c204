#pragma once

#include <QString>

namespace TraloBuild {

// Path macros of test, fuzz and benchmark programs start with "@source" or
// "@build" instead of this tree's folders, so their objects do not depend on
// where the clone lies. Path() puts the real folder in place of the mark and
// leaves any other text as it is.
QString Path(const char *APath);

} // namespace TraloBuild
