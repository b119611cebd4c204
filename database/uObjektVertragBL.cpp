#include "database/uObjektVertragBL.h"

#include "platform/rtl/rtlClasses.h"

namespace {

const QString kOptionsField = QStringLiteral("Bearbeitungsoptionen");

} // namespace

QString TBLObjektVertrag::ObjektVertragNr(TDateTime ANow)
{
  int Year, Month, Day, Hour, Min, Sec, MSec;
  DecodeDate(ANow, Year, Month, Day);
  DecodeTime(ANow, Hour, Min, Sec, MSec);
  return QStringLiteral("%1%2%3-%4")
      .arg(Year % 100, 2, 10, QLatin1Char('0'))
      .arg(Month, 2, 10, QLatin1Char('0'))
      .arg(Day, 2, 10, QLatin1Char('0'))
      .arg(Hour, 2, 10, QLatin1Char('0'));
}

void TBLObjektVertrag::FillDefaults()
{
  TBaseRecordBusinessLogicPemrix::FillDefaults();
  const TDateTime Stamp = CurrentTime();
  SetFieldIfPresent(QStringLiteral("ObjektVertragNr"), ObjektVertragNr(Stamp));
  if (TField *F = Dataset()->FindField(QStringLiteral("OffertDatum")))
    F->SetAsDateTime(DateOf(Stamp));
  SetFieldIfPresent(QStringLiteral("FkStatus"), 10);
  SetFieldIfPresent(QStringLiteral("FkArtikelLieferungTyp"), 0);
}

QString TBLObjektVertrag::GetBearbeitungsoption(const QString &AName) const
{
  const TField *F = Dataset()->FindField(kOptionsField);
  if (!F)
    return QString();
  TStringList Lines;
  Lines.SetText(F->AsString());
  return Lines.Values(AName);
}

void TBLObjektVertrag::SetBearbeitungsoption(const QString &AName, const QString &AValue)
{
  TField *F = Dataset()->FindField(kOptionsField);
  if (!F)
    return;
  TStringList Lines;
  Lines.SetText(F->AsString());
  Lines.SetValues(AName, AValue);
  if (Dataset()->State() != dsEdit && Dataset()->State() != dsInsert)
    Dataset()->Edit();
  F->SetAsString(Lines.Text());
}
