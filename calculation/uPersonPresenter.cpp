/*
 * Helpers behind the person dialog: the caption and staff-visibility rules, SQL that lists a
 * firm's people through tBeziehung rows with FkArt = -1, and editing, linking and deleting
 * contacts through the person logic. Every query is made by the data module, and every person
 * change goes through TBLPerson. EditContact posts the firm before anything can point at it.
 */
#include "calculation/uPersonPresenter.h"

#include "database/uBasePersonBL.h"
#include "database/ubfwDataModule.h"
#include "framework/ubfwMessages.h"
#include "platform/sql/sqlTranslate.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

QString tr(const char *AText) { return QCoreApplication::translate("TDlgPerson", AText); }

int PersonIDOf(const TDataSet &APerson)
{
  const TField *F = APerson.FindField(QStringLiteral("PersonID"));
  // Gives 0 when the dataset has no PersonID field or is not active, so callers can treat 0 as "no
  // stored person".
  return F && APerson.Active() ? F->AsInteger() : 0;
}

} // namespace

QString TPersonPresenter::Caption(int AFirmaID, bool AHasRows)
{
  return (AFirmaID != 0 ? tr("Ansprechperson") : tr("Kunde")) + QLatin1Char(' ') +
         (AHasRows ? tr("bearbeiten") : tr("erfassen"));
}

bool TPersonPresenter::StaffVisible(int AFirmaID, bool ASalutationChosen, int AGeschlecht)
{
  // Staff is shown only when a salutation has been chosen, Geschlecht is 0, and the person belongs
  // to no firm.
  return ASalutationChosen && AGeschlecht == 0 && AFirmaID <= 0;
}

QString TPersonPresenter::StaffSQL(const TDataSet &APerson) const
{
  // The seed "-1" keeps the IN list from ever being empty, even when no relation is found or the
  // person is still being inserted.
  QStringList IDs = {QStringLiteral("-1")};
  // A row in insert state has no stored key to look up relations for, so only the seed is used.
  if (APerson.State() != dsInsert) {
    auto Q = FData.CreateQuery(QStringLiteral("SELECT FkPerson1 FROM tBeziehung WHERE FkArt = -1 AND FkPerson2 = ") +
                               QString::number(PersonIDOf(APerson)));
    if (Q && Q->Active())
      for (Q->First(); !Q->Eof(); Q->Next())
        IDs << QString::number(Q->Fields(0).AsInteger());
  }
  return QStringLiteral("SELECT * FROM tPerson WHERE PersonID in (") + IDs.join(QLatin1Char(',')) + QLatin1Char(')');
}

std::unique_ptr<TDataSet> TPersonPresenter::LoadStaff(const TDataSet &APerson) const
{
  return FData.CreateQuery(StaffSQL(APerson));
}

bool TPersonPresenter::EditContact(TDataSet &APerson, int AContactID, const TEditContact &AEdit)
{
  // The firm must be stored before a contact can point at it. An untouched
  // new firm is discarded by its logic instead: then there is nothing to
  // link to (the cursor may stand on another row by now).
  const int Firma = PersonIDOf(APerson);
  if (APerson.State() == dsEdit || APerson.State() == dsInsert) {
    try {
      APerson.Post();
    } catch (const std::exception &) {
    }
  }
  // Gives false when the post failed (the state is not browse), the dataset is empty, the firm has
  // no key yet, or the cursor now stands on another row.
  if (APerson.State() != dsBrowse || APerson.IsEmpty() || Firma <= 0 || PersonIDOf(APerson) != Firma)
    return false;

  std::unique_ptr<TDataSet> Contact;
  if (AContactID > 0) {
    Contact = FData.CreateQuery(QStringLiteral("SELECT * FROM tPerson WHERE PersonID = ") + QString::number(AContactID));
  } else {
    Contact = FData.CreateQuery(QStringLiteral("SELECT * FROM tPerson WHERE PersonID = -1"));
  }
  if (!Contact)
    return false;
  auto BL = TBaseRecordBusinessLogic::Create<TBLPerson>(&FData, Contact.get());
  // Appends a new row when no contact was given or the given key was not found, so AEdit always
  // works on one row.
  if (AContactID <= 0 || Contact->IsEmpty())
    Contact->Append();
  // Only an accepted edit (result above 0) that ended posted is linked to the firm as relation -1.
  // A link failure shows the engine's message, yet the method still returns true.
  const int Result = AEdit ? AEdit(*Contact, Firma) : -1;
  if (Result > 0 && Contact->State() == dsBrowse && !BL->VerbindenZu(Firma, -1))
    ShowMessageDialog(FData.LastErrorMsg(), mtError, mbOK);
  return true;
}

bool TPersonPresenter::RemoveContact(int AContactID)
{
  if (AContactID <= 0)
    return false;
  // Cancelling the question returns false without the warning below.
  if (!ShowDestructiveQuestion(tr("Wollen Sie wirklich den gewählten Eintrag löschen?")))
    return false;
  auto Contact = FData.CreateQuery(QStringLiteral("SELECT * FROM tPerson WHERE PersonID = ") + QString::number(AContactID));
  bool Deleted = false;
  if (Contact && !Contact->IsEmpty()) {
    auto BL = TBaseRecordBusinessLogic::Create<TBLPerson>(&FData, Contact.get());
    Deleted = BL->Delete();
  }
  // The same warning covers a contact that was not found and one whose delete the logic refused.
  if (!Deleted)
    ShowMessageDialog(tr("Der Eintrag kann nicht gelöscht werden."), mtWarning, mbOK);
  return Deleted;
}

QString TPersonPresenter::AnsprechpersonSQL(TSQLDialect ADialect, int AFirmaID)
{
  if (ADialect == sdMSSQL)
    return QStringLiteral(
               "SELECT tPerson.PersonID, tPerson.FkAdressformat,     tPerson.FkAnrede, tPerson.Name, tPerson.Vorname,  "
               "   tPerson.PLZOrt, tPerson.Adresse, tPerson.TelefonG,     tPerson.TelefonP, tAnrede.AnredeAdresse AS "
               "Anrede,     ISNULL( Name + ' ' + Vorname, Name ) as Fullname,     IsNull( AnredeAdresse + ' ', '' ) + "
               "ISNULL( Name + ' ' + Vorname, Name ) as ListFull FROM tPerson INNER JOIN     tBeziehung ON     "
               "tPerson.PersonID = tBeziehung.FkPerson1 INNER JOIN     tAnrede ON tPerson.FkAnrede = tAnrede.AnredeID "
               "WHERE (tBeziehung.FkPerson2 = %1) and (tBeziehung.FkArt = -1) ORDER BY Name, Vorname ")
        .arg(AFirmaID);
  // "||" gives Null when a side is Null, as "+" does on SQL Server, so the
  // fallbacks for a missing first name and salutation hold.
  const QString FullName =
      SQLIfNull(SQLConcat(sdSQLite, {QStringLiteral("Name"), QStringLiteral("' '"), QStringLiteral("Vorname")}),
                QStringLiteral("Name"));
  // ListFull puts the salutation and a space before the full name, or nothing when there is no
  // salutation. For example, "Herr", "Muster" and a null Vorname give "Herr Muster".
  const QString ListFull = SQLConcat(
      sdSQLite,
      {SQLIfNull(SQLConcat(sdSQLite, {QStringLiteral("AnredeAdresse"), QStringLiteral("' '")}), QStringLiteral("''")),
       FullName});
  return QStringLiteral("SELECT tPerson.PersonID, tPerson.FkAdressformat, tPerson.FkAnrede, tPerson.Name, "
                        "tPerson.Vorname, tPerson.PLZOrt, tPerson.Adresse, tPerson.TelefonG, tPerson.TelefonP, "
                        "tAnrede.AnredeAdresse AS Anrede, %1 AS Fullname, %2 AS ListFull FROM tPerson INNER JOIN "
                        "tBeziehung ON tPerson.PersonID = tBeziehung.FkPerson1 INNER JOIN tAnrede ON tPerson.FkAnrede = "
                        "tAnrede.AnredeID WHERE (tBeziehung.FkPerson2 = %3) and (tBeziehung.FkArt = -1) ORDER BY %4, %5")
      .arg(FullName, ListFull, QString::number(AFirmaID), SQLOrderByText(sdSQLite, QStringLiteral("tPerson.Name")),
           SQLOrderByText(sdSQLite, QStringLiteral("tPerson.Vorname")));
}

std::vector<TPersonPresenter::TContact> TPersonPresenter::Ansprechpersonen(TbfwDataModule &AData, int AFirmaID)
{
  std::vector<TContact> Result;
  auto Q = AData.CreateQuery(
      AnsprechpersonSQL(AData.DatabaseSystem() == dbsACR ? sdSQLite : sdMSSQL, AFirmaID));
  // A query that could not be made or opened yields an empty list.
  if (!Q || !Q->Active())
    return Result;
  const TField &ID = Q->FieldByName(QStringLiteral("PersonID"));
  const TField &Text = Q->FieldByName(QStringLiteral("ListFull"));
  for (Q->First(); !Q->Eof(); Q->Next())
    Result.push_back({ID.AsInteger(), Text.AsString()});
  return Result;
}

QString TPersonPresenter::PersonName(TbfwDataModule &AData, int APersonID)
{
  try {
    auto Q = AData.CreateQuery(QStringLiteral("SELECT Name, Vorname FROM tPerson WHERE PersonID = ?"),
                               QVariantList{APersonID});
    // Trimming removes the trailing space when Vorname is empty. An exception, a closed query or a
    // missing row all give an empty string.
    if (Q && Q->Active() && !Q->IsEmpty())
      return QStringList{Q->FieldByName(QStringLiteral("Name")).AsString(),
                         Q->FieldByName(QStringLiteral("Vorname")).AsString()}
          .join(QLatin1Char(' '))
          .trimmed();
  } catch (const Exception &) {
  }
  return QString();
}
