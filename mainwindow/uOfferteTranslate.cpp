#include "uOfferteTranslate.h"

#include "database/ubfwDataModule.h"
#include "framework/ubfwTranslationMemory.h"
#include "framework/ubfwWindows.h"

#include <QStringList>
#include <functional>

namespace {

// Each text table with its key, so a row is written back by its key; the
// contract is bound, never pasted. The categories come last: their keys
// lead to the activities.
const char *const kQueries[] = {
    "SELECT orgID, orgBezeichnung, orgKategorie FROM tObjektVertragReinigungsgruppe WHERE orgFkObjektVertrag = ?",
    "SELECT ObjektDispositionsplanID, Bezeichnung FROM tObjektDispositionsplan WHERE FkObjektVertrag = ?",
    "SELECT obtID, obtBezeichnung, obtKurz FROM tObjektVertragBodenbelag WHERE obtFkObjektVertrag = ?",
    "SELECT ovpID, ovpBezeichnung FROM tObjektVertragPosition WHERE ovpFkObjektVertrag = ?",
};
const char *const kCategories =
    "SELECT olkID, olkBezeichnung FROM tObjektVertragLVKategorie WHERE olkFkObjektVertrag = ?";

bool IsTextField(TFieldType AType)
{
  return AType == ftString || AType == ftWideString || AType == ftMemo || AType == ftWideMemo;
}

// Translates the text fields of every row of AQuery; AOnRow sees each row
// before it is written. Rows whose texts all stay are not written.
int TranslateRows(TDataSet &AQuery, TbfwTranslationMemory &AMemory, const std::function<void(TDataSet &)> &AOnRow)
{
  int Changed = 0;
  for (AQuery.First(); !AQuery.Eof(); AQuery.Next()) {
    if (AOnRow)
      AOnRow(AQuery);
    bool Editing = false;
    for (int I = 0; I < AQuery.FieldCount(); ++I) {
      TField &F = AQuery.Fields(I);
      if (!IsTextField(F.DataType()) || F.IsNull())
        continue;
      QString Text = F.AsString();
      if (!AMemory.Translate(Text) || Text == F.AsString())
        continue;
      if (!Editing) {
        AQuery.Edit();
        Editing = true;
      }
      F.SetAsString(Text);
    }
    if (Editing) {
      AQuery.Post();
      ++Changed;
    }
  }
  return Changed;
}

} // namespace

QString TOfferteTranslate::MemoryFilename() { return TbfwWindows::GetMyFilenameINI(QStringLiteral("qtmx")); }

bool TOfferteTranslate::MemoryReady(QString &AFilename, QString *AReason)
{
  AFilename = MemoryFilename();
  QString Reason;
  const bool Ok = TbfwTranslationMemory::Check(AFilename, Reason);
  if (AReason)
    *AReason = Reason;
  return Ok;
}

bool TOfferteTranslate::Translate(TbfwDataModule &ADataModule, int AObjektVertragID, const QString &ALanguageFrom,
                                  const QString &ALanguageTo)
{
  FLastError.clear();
  FChangedRows = 0;
  TbfwTranslationMemory Memory(MemoryFilename(), ALanguageFrom, ALanguageTo);
  // A memory that did not load would leave every text as it is and still
  // report success.
  if (!Memory.Loaded()) {
    FLastError = Memory.LastError();
    return false;
  }
  int Changed = 0;
  const bool Ok = ADataModule.RunInTransaction([&] {
    for (const char *SQL : kQueries) {
      auto Q = ADataModule.CreateQuery(QString::fromLatin1(SQL), {AObjektVertragID});
      Changed += TranslateRows(*Q, Memory, {});
    }
    QStringList Categories;
    auto Q = ADataModule.CreateQuery(QString::fromLatin1(kCategories), {AObjektVertragID});
    Changed += TranslateRows(*Q, Memory, [&Categories](TDataSet &ARow) {
      Categories << QString::number(ARow.FieldByName(QStringLiteral("olkID")).AsInteger());
    });
    if (!Categories.isEmpty()) {
      // The ids are numbers read from the database, not outside text.
      auto Activities = ADataModule.CreateQuery(
          QStringLiteral("SELECT OLTID, oltBezeichnung FROM tObjektVertragLVTaetigkeit WHERE oltFkKategorie IN (") +
          Categories.join(QLatin1Char(',')) + QLatin1Char(')'));
      Changed += TranslateRows(*Activities, Memory, {});
    }
    return true;
  });
  if (!Ok) {
    FLastError = ADataModule.LastErrorMsg();
    return false;
  }
  FChangedRows = Changed;
  return true;
}
