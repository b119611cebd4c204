/*
 * Works out a default number for a new contract from the current time, makes it unique against the
 * table, and reads and writes name=value lines of the options memo through TStringList.
 * FillDefaults calls ObjektVertragNr and then FreeObjektVertragNr. The option accessors do
 * anything only when the dataset has the memo field.
 */
#include "database/uObjektVertragBL.h"

#include "database/ubfwDataModule.h"
#include "platform/rtl/rtlClasses.h"

#include <QSet>

namespace {

const QString kOptionsField = QStringLiteral("Bearbeitungsoptionen");

} // namespace

QString TBLObjektVertrag::ObjektVertragNr(TDateTime ANow)
{
  int Year, Month, Day, Hour, Min, Sec, MSec;
  DecodeDate(ANow, Year, Month, Day);
  DecodeTime(ANow, Hour, Min, Sec, MSec);
  // Each part is padded with zeros to two digits, and the year is taken modulo 100, so a day of 5
  // and an hour of 9 become "05" and "09".
  return QStringLiteral("%1%2%3-%4")
      .arg(Year % 100, 2, 10, QLatin1Char('0'))
      .arg(Month, 2, 10, QLatin1Char('0'))
      .arg(Day, 2, 10, QLatin1Char('0'))
      .arg(Hour, 2, 10, QLatin1Char('0'));
}

QString TBLObjektVertrag::FreeObjektVertragNr(const QString &ABase) const
{
  if (!DataModule())
    return ABase;
  auto Q = DataModule()->CreateQuery(
      QStringLiteral("SELECT ObjektVertragNr FROM tObjektVertrag WHERE ObjektVertragNr = ? OR ObjektVertragNr LIKE ?"),
      QVariantList{ABase, QString(ABase + QStringLiteral("-%"))});
  QSet<QString> Taken;
  // Without an open query result, the base is returned unchecked.
  if (!Q || !Q->Active())
    return ABase;
  for (Q->First(); !Q->Eof(); Q->Next())
    Taken.insert(Q->Fields(0).AsString().trimmed().toLower());
  if (!Taken.contains(ABase.toLower()))
    return ABase;
  // With B and B-2 both taken, the loop tries B-2 and then returns B-3.
  for (int N = 2;; ++N)
    if (const QString Nr = ABase + QLatin1Char('-') + QString::number(N); !Taken.contains(Nr.toLower()))
      return Nr;
}

void TBLObjektVertrag::FillDefaults()
{
  TBaseRecordBusinessLogicPemrix::FillDefaults();
  const TDateTime Stamp = CurrentTime();
  if (Dataset()->FindField(QStringLiteral("ObjektVertragNr")))
    SetFieldIfPresent(QStringLiteral("ObjektVertragNr"), FreeObjektVertragNr(ObjektVertragNr(Stamp)));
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
  // An insert or edit already under way is kept rather than started again.
  if (Dataset()->State() != dsEdit && Dataset()->State() != dsInsert)
    Dataset()->Edit();
  F->SetAsString(Lines.Text());
}
