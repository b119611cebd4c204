/*
 * Maps a path beginning with the @source or @build mark onto the matching root fixed at compile
 * time: "@build/x" becomes the build root plus "/x", while "@sourcex" is returned unchanged.
 */
#include "tests/buildroots/BuildRoots.h"

#include <utility>

namespace TraloBuild {

QString Path(const char *APath)
{
  const QString P = QString::fromUtf8(APath);
  for (const auto &[Mark, Root] : {std::pair{QStringLiteral("@source"), QStringLiteral(TRALO_BUILDROOTS_SOURCE)},
                                   std::pair{QStringLiteral("@build"), QStringLiteral(TRALO_BUILDROOTS_BUILD)}})
    if (P == Mark || P.startsWith(Mark + QLatin1Char('/')))
      return Root + P.mid(Mark.size());
  return P;
}

} // namespace TraloBuild
