/*
 * Holds the single access-protection context in a function-local static, which each call to
 * SetOptionsSchutzContext replaces as a whole. It also turns the settings page's two password
 * fields into the stored option value.
 */
#include "database/uOptionsSchutzContext.h"

#include "database/ubfwDataModule.h"
#include "framework/ubfwOptions.h"

namespace {

TOptionsSchutzContext &Context()
{
  static TOptionsSchutzContext C;
  return C;
}

} // namespace

void SetOptionsSchutzContext(TOptionsSchutzContext AContext) { Context() = std::move(AContext); }

const TOptionsSchutzContext &OptionsSchutzContext() { return Context(); }

QString DatabasePasswordPlaceholder() { return QChar(1) + QString(14, QLatin1Char('*')); }

QString HolvarBrandingOption() { return QStringLiteral("holvar-branding-aktiv"); }

TDatabasePasswordResult SaveDatabasePassword(TbfwOptionValues &AOptions, const QString &APwd1, const QString &APwd2)
{
  if (APwd1 != APwd2)
    return dprMismatch;
  TbfwOptionValue *Option = AOptions.GetOption(6, 1);
  if (APwd1.isEmpty()) {
    Option->SetAsString(QString());
    return dprRemoved;
  }
  // Any text holding U+0001 is taken to be the placeholder shown instead of the stored value, so
  // the option is left untouched.
  if (APwd1.contains(QChar(1)))
    return dprKept;
  const QString Stored = EncipherDatabasePassword(APwd1);
  if (Stored.isEmpty())
    return dprCipherFailed;
  Option->SetAsString(Stored);
  return dprSaved;
}
