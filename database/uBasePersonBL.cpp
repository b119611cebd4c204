/*
 * Implements the person record logic on top of the shared record base. Static builders return the
 * SQL for lookups and link upkeep, and the overrides use that SQL through FirstValue,
 * SetFieldIfPresent and the data module. FillDefaults and DoBeforePost run from the base's insert
 * and post hooks. The base's Delete calls CanDelete, then DoDelete inside a transaction.
 * VerbindenZu writes a link through its own query and, for kind -1, changes the person between
 * BeginUpdateState and EndUpdateState.
 */
#include "database/uBasePersonBL.h"

#include "database/ubfwDataModule.h"
#include "platform/sql/sqlTranslate.h"

#include <QCoreApplication>

QString TBLPerson::FirstAnredeSQL(TSQLDialect ADialect)
{
  // SQLLimit turns the ordered query into a one-row query in the given dialect, so the lowest ID
  // is returned.
  return SQLLimit(ADialect, QStringLiteral("SELECT AnredeID FROM tAnrede ORDER BY AnredeID"), 1);
}

QString TBLPerson::FirstFirmaAnredeSQL(TSQLDialect ADialect)
{
  return SQLLimit(ADialect, QStringLiteral("SELECT AnredeID FROM tAnrede WHERE FkGeschlecht = 0 ORDER BY AnredeID"), 1);
}

QString TBLPerson::FirstAdressformatSQL(TSQLDialect ADialect)
{
  return SQLLimit(ADialect, QStringLiteral("SELECT AdressformatID FROM tAdressFormat ORDER BY AdressformatID"), 1);
}

QString TBLPerson::MaxPersonIDSQL(TSQLDialect ADialect)
{
  // Descending order makes the single row the highest PersonID.
  return SQLLimit(ADialect, QStringLiteral("SELECT PersonID FROM tPerson ORDER BY PersonID DESC"), 1);
}

QString TBLPerson::UsedBySitesSQL(int APersonID)
{
  // The ID is formatted in as a number, and the same value fills all three %1.
  return QStringLiteral("SELECT Count(*) FROM tObjekt WHERE FkVerwaltung = %1 OR FkVerwalter = %1 OR FkSachbearbeiter = %1")
      .arg(APersonID);
}

QString TBLPerson::DeleteLinksSQL(int APersonID)
{
  return QStringLiteral("DELETE FROM tBeziehung WHERE FkPerson1 = %1 or FkPerson2 = %1").arg(APersonID);
}

QString TBLPerson::FindLinkSQL(int APerson1, int APerson2, int AArt)
{
  // SELECT * gives the editable row set that VerbindenZu appends to when it is empty.
  return QStringLiteral("SELECT * FROM tBeziehung WHERE FkPerson1 = %1 AND FkPerson2 = %2 AND FkArt = %3 ")
      .arg(APerson1)
      .arg(APerson2)
      .arg(AArt);
}

QString TBLPerson::CustomerWhere()
{
  // Contact persons, which VerbindenZu gives FkAdresstyp 2, fall outside these types.
  return QStringLiteral("((FkAdresstyp = 0) or (FkAdressTyp = 1) or (FkAdresstyp IS NULL)) and (PersonID <> 1)");
}

bool TBLPerson::IsOwnFirmPlaceholder(const QString &AName)
{
  const QString Name = AName.trimmed();
  return Name.isEmpty() || Name.compare(QLatin1String("Mandant"), Qt::CaseInsensitive) == 0;
}

int TBLPerson::PersonID() const { return Dataset()->FieldByName(QStringLiteral("PersonID")).AsInteger(); }

void TBLPerson::FillDefaults()
{
  // The base defaults come first, so the values below override them.
  TBaseRecordBusinessLogicPemrixDatachild::FillDefaults();
  const TSQLDialect D = Dialect();
  if (const QVariant Anrede = FirstValue(FirstAnredeSQL(D)); Anrede.isValid())
    SetFieldIfPresent(QStringLiteral("FkAnrede"), Anrede);
  if (const QVariant Format = FirstValue(FirstAdressformatSQL(D)); Format.isValid())
    SetFieldIfPresent(QStringLiteral("FkAdressformat"), Format);
  SetFieldIfPresent(QStringLiteral("FkStandardAdresse"), 0);
  // On an empty table FirstValue is invalid and toInt gives 0, so the first person gets ID 1.
  SetFieldIfPresent(QStringLiteral("PersonID"), FirstValue(MaxPersonIDSQL(D)).toInt() + 1);
  SetFieldIfPresent(QStringLiteral("FkAdresstyp"), 1);
}

void TBLPerson::DoBeforePost()
{
  TBaseRecordBusinessLogicPemrixDatachild::DoBeforePost();
  // Only inserts on SQLite are numbered here; edits and other dialects pass through.
  if (Dialect() != sdSQLite || Dataset()->State() != dsInsert)
    return;
  // A value already set or a read-only column is left alone; otherwise the new number is the
  // current maximum plus one.
  if (TField *F = Dataset()->FindField(QStringLiteral("HoralisID")); F && F->IsNull() && !F->ReadOnly)
    F->SetAsInteger(FirstValue(QStringLiteral("SELECT MAX(HoralisID) FROM tPerson")).toInt() + 1);
}

bool TBLPerson::CanDelete()
{
  const int ID = PersonID();
  if (ID == 1)
    return false;
  // A site that names the person in any of the three fields keeps the person; only a count of 0
  // allows the delete.
  return FirstValue(UsedBySitesSQL(ID)).toInt() == 0;
}

bool TBLPerson::DoDelete()
{
  // The links go first; if that command fails, the person stays and the transaction opened by
  // Delete reports failure.
  if (!DataModule()->RunCommand(DeleteLinksSQL(PersonID())))
    return false;
  Dataset()->Delete();
  return true;
}

void TBLPerson::SetAnredeToFirma()
{
  const QVariant Anrede = FirstValue(FirstFirmaAnredeSQL(Dialect()));
  if (!Anrede.isValid())
    return;
  // The record is put into edit state if needed and left there; posting is up to the caller.
  if (Dataset()->State() != dsEdit && Dataset()->State() != dsInsert)
    Dataset()->Edit();
  Dataset()->FieldByName(QStringLiteral("FkAnrede")).SetValue(Anrede);
}

bool TBLPerson::VerbindenZu(int APersonID, int AArt)
{
  if (Dataset()->State() != dsBrowse)
    throw Exception(QCoreApplication::translate(
        "TBLPerson", "Die Person muss gespeichert sein, bevor sie mit einer anderen verbunden werden kann."));
  const int Own = PersonID();
  const bool Ok = DataModule()->RunInTransaction([&] {
    auto Link = DataModule()->CreateQuery(FindLinkSQL(Own, APersonID, AArt));
    if (!Link)
      return false;
    // An existing link counts as success and changes nothing.
    if (!Link->IsEmpty())
      return true;
    Link->Append();
    Link->FieldByName(QStringLiteral("FkPerson1")).SetAsInteger(Own);
    Link->FieldByName(QStringLiteral("FkPerson2")).SetAsInteger(APersonID);
    Link->FieldByName(QStringLiteral("FkArt")).SetAsInteger(AArt);
    Link->Post();
    if (AArt == -1) {
      // BeginUpdateState puts a browsing record into edit, and EndUpdateState posts it again; the
      // catch releases the nesting counter before the error leaves the transaction.
      BeginUpdateState();
      try {
        Dataset()->FieldByName(QStringLiteral("FkAdresstyp")).SetAsInteger(2);
        Dataset()->FieldByName(QStringLiteral("FkStandardAdresse")).SetAsInteger(-1);
      } catch (...) {
        EndUpdateState();
        throw;
      }
      EndUpdateState();
    }
    return true;
  });
  // A refused post must not leave the person half changed in edit state.
  if (!Ok && Dataset()->State() != dsBrowse)
    Dataset()->Cancel();
  return Ok;
}
