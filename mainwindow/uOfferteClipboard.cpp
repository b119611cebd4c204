/*
 * Copies the current document position or cleaning group of the open quote to the program's
 * clipboard as XML datasets, and pastes such a copy back into the session's datasets. A copy
 * clears the clipboard data, stamps it with a kind ID and the origin string from Origin, adds one
 * item per dataset and saves. A paste checks format and kind through LoadClipboard, then runs the
 * insertion inside PasteInTransaction, which rolls the file back and rereads the dataset when
 * anything throws. Item 0 holds the main row; a cleaning group copy adds its service rows as item
 * 1, which is pasted only when the origin matches the session's own.
 */
#include "mainwindow/uOfferteClipboard.h"

#include "database/ubfwCopyRecordFields.h"
#include "database/ubfwDataModule.h"
#include "database/ubfwXMLDataset.h"
#include "framework/ubfwClipboard.h"
#include "framework/ubfwConnectionString.h"
#include "framework/ubfwMessages.h"
#include "mainwindow/uOfferteController.h"
#include "mainwindow/uOfferteSession.h"
#include "platform/rtl/rtlSysUtils.h"
#include "platform/sql/sqlQueryBase.h"

#include <QCoreApplication>
#include <QFileInfo>

// Each ID marks a kind of copy (the data's DataID) or of one item in it (ItemType); a paste
// compares the DataID with the kind it expects, so a position cannot be pasted as a group.
const QUuid TOfferteClipboard::DocumentPositionID = QUuid(QStringLiteral("{CD71D33B-A8BC-4F55-A977-44CEDCB2C6BE}"));
const QUuid TOfferteClipboard::ReinigungsgruppeID = QUuid(QStringLiteral("{2E4D730B-85FD-455C-8B78-5A763C02D46E}"));
const QUuid TOfferteClipboard::LeistungsverzeichnisID =
    QUuid(QStringLiteral("{9A50AEFE-2BD4-46A2-9F87-EB8F433670EC}"));

namespace {

QString Tr(const char *AText) { return QCoreApplication::translate("TOfferteClipboard", AText); }

// Framework exceptions carry their text in Message(); other exceptions only give what().
QString ErrorText(const std::exception &E)
{
  if (const auto *X = dynamic_cast<const Exception *>(&E))
    return X->Message();
  return QString::fromUtf8(E.what());
}

// The current row with the field definitions, as XML text.
QString RowXML(TDataSet &ADataSet)
{
  // Field definitions go in before the record, so the XML describes the columns of the one row it
  // carries.
  TbfwXMLDataset X;
  X.SetName(ADataSet.Name);
  X.AddFieldDefs(ADataSet);
  X.AddRecord(ADataSet);
  return X.XML();
}

// A null, closed or empty dataset has no current row, so the copy functions return false rather
// than putting an empty copy on the clipboard.
bool HasRow(const TDataSet *ADataSet) { return ADataSet && ADataSet->Active() && !ADataSet->IsEmpty(); }

// Loads the clipboard and checks its kind: 0, -1 or -2.
int LoadClipboard(const QUuid &AKind)
{
  // The format is checked before loading, so foreign clipboard content is never parsed; a load
  // that throws counts as no data.
  TbfwClipboard &C = bfwClipboard();
  if (!C.HasTraloFormat())
    return TOfferteClipboard::cpNoData;
  try {
    C.LoadFromClipboard();
  } catch (const std::exception &) {
    // A damaged copy is no data of ours.
    return TOfferteClipboard::cpNoData;
  }
  // The kind is checked before the count, so a copy of the other kind gives cpOtherData (-2) even
  // when it holds items.
  if (!C.Data().IsDataID(AKind))
    return TOfferteClipboard::cpOtherData;
  if (C.Data().Count() < 1)
    return TOfferteClipboard::cpNoData;
  return TOfferteClipboard::cpOK;
}

void LoadItem(int AIndex, TbfwXMLDataset &X)
{
  const TbfwCustomClipboardData &D = bfwClipboard().Data();
  // An index past the item count and XML that does not load both throw, which PasteInTransaction
  // turns into a rollback and the error message.
  if (AIndex >= D.Count() || !X.LoadXML(D.Items(AIndex)->TextData()))
    throw Exception(Tr("Die Daten in der Zwischenablage sind beschädigt."));
}

// After a rolled-back paste: the dataset shows what the file holds again,
// so the appended row is gone.
void Reread(TDataSet &ADataSet)
{
  // A pending insert or edit left by the failed paste is cancelled before Refresh; a dataset that
  // is no TSQLQueryBase only gets the cancel.
  if (ADataSet.State() != dsBrowse)
    ADataSet.Cancel();
  if (auto *Q = dynamic_cast<TSQLQueryBase *>(&ADataSet))
    Q->Refresh();
}

// Runs APaste in one transaction; on failure the file is rolled back, the
// dataset reread and the message shown.
int PasteInTransaction(TbfwDataModule &AData, TDataSet &ADataSet, const std::function<void()> &APaste)
{
  QString Error;
  // The lambda's result decides commit or rollback; an exception from APaste is caught here, its
  // text kept, and false returned.
  const bool OK = AData.RunInTransaction([&] {
    try {
      APaste();
      return true;
    } catch (const std::exception &E) {
      Error = ErrorText(E);
      return false;
    }
  });
  if (OK)
    return TOfferteClipboard::cpOK;
  // RunInTransaction can fail without APaste throwing; the data module's last error then supplies
  // the text.
  if (Error.isEmpty())
    Error = AData.LastErrorMsg();
  try {
    Reread(ADataSet);
  } catch (const std::exception &) {
    // The message below matters more than a view that could not be reread.
  }
  // The message is the general sentence, a space, and the specific error.
  ShowMessageDialog(Tr("Beim Einfügen ist ein Fehler aufgetreten.") + QLatin1Char(' ') + Error, mtError, mbOK);
  return TOfferteClipboard::cpFailed;
}

} // namespace

// An empty DatabaseFile means a server connection, described by server and database from the
// connection string. canonicalFilePath is empty for a file that does not exist, so the absolute
// path stands in. Example: file /data/a.qldb and contract key 42 give "/data/a.qldb-42"; with no
// data module the result is "-42".
QString TOfferteClipboard::Origin(const TOfferteSession &ASession)
{
  QString Database;
  if (const TbfwDataModule *Data = ASession.DataModule()) {
    if (!Data->DatabaseFile().isEmpty()) {
      const QFileInfo Info(Data->DatabaseFile());
      Database = Info.canonicalFilePath().isEmpty() ? Info.absoluteFilePath() : Info.canonicalFilePath();
    } else {
      TbfwDBConnectionString C;
      C.LoadFromString(Data->ConnectionString());
      Database = C.Server() + QLatin1Char('/') + C.Database();
    }
  }
  return Database + QLatin1Char('-') + QString::number(ASession.Controller().ObjektVertragID());
}

bool TOfferteClipboard::CopyDocumentPosition(TOfferteSession &ASession)
{
  TDataSet *Doc = ASession.qDoc();
  if (!HasRow(Doc))
    return false;
  // Clearing first drops every item of an earlier copy; the text data is the position's name, the
  // single item its row.
  TbfwCustomClipboardData &D = bfwClipboard().Data();
  D.Clear();
  D.SetDataID(DocumentPositionID);
  D.SetMandant(Origin(ASession));
  D.SetTextData(Doc->FieldByName(QStringLiteral("ovpBezeichnung")).AsString());
  TbfwCustomClipboardDataItem *Item = D.Add();
  Item->SetItemType(DocumentPositionID);
  Item->SetTextData(RowXML(*Doc));
  bfwClipboard().SaveToClipboard();
  return true;
}

bool TOfferteClipboard::CopyReinigungsgruppe(TOfferteSession &ASession)
{
  TDataSet *G = ASession.qReinigungsgruppe();
  if (!HasRow(G) || !ASession.DataModule())
    return false;
  TbfwCustomClipboardData &D = bfwClipboard().Data();
  D.Clear();
  D.SetDataID(ReinigungsgruppeID);
  D.SetMandant(Origin(ASession));
  D.SetTextData(G->FieldByName(QStringLiteral("orgNr")).AsString() + QStringLiteral(" - ") +
                G->FieldByName(QStringLiteral("orgBezeichnung")).AsString());
  TbfwCustomClipboardDataItem *Group = D.Add();
  Group->SetItemType(ReinigungsgruppeID);
  Group->SetTextData(RowXML(*G));
  // Item 1 holds every tObjektVertragLV row whose group key is this group's orgID; the query needs
  // the data module, which is why it is checked above.
  auto LV = ASession.DataModule()->CreateQuery(
      QStringLiteral("SELECT * FROM tObjektVertragLV WHERE olvFkReinigungsgruppe = ?"),
      QVariantList{G->FieldByName(QStringLiteral("orgID")).Value()});
  TbfwXMLDataset X;
  X.SetName(QStringLiteral("tObjektVertragLV"));
  X.AddDataset(*LV);
  TbfwCustomClipboardDataItem *Rows = D.Add();
  Rows->SetItemType(LeistungsverzeichnisID);
  Rows->SetTextData(X.XML());
  bfwClipboard().SaveToClipboard();
  return true;
}

int TOfferteClipboard::PasteDocumentPosition(TOfferteSession &ASession)
{
  // Codes other than cpOK (-1, -2) go back unchanged; a missing dataset or module gives cpFailed
  // without a message.
  const int Loaded = LoadClipboard(DocumentPositionID);
  if (Loaded != cpOK)
    return Loaded;
  TDataSet *Doc = ASession.qDoc();
  TbfwDataModule *Data = ASession.DataModule();
  if (!Doc || !Data)
    return cpFailed;
  // The dataset is brought to browse state before the transaction starts.
  Doc->CheckBrowseMode();
  return PasteInTransaction(*Data, *Doc, [&] {
    TbfwXMLDataset X;
    LoadItem(0, X);
    TbfwCopyRecordFields Rules;
    // The fixed value puts the position into the open contract whatever contract it was copied
    // from; the source's sort order is not taken over.
    Rules.Add(QStringLiteral("ovpFkObjektVertrag"), ftInteger).SetUseFixValue(ASession.Controller().ObjektVertragID());
    Rules.Add(QStringLiteral("ovpSortierung"), ftInteger).CopyMode = fcmDontCopy;
    X.SaveToDataset(*Doc, &Rules);
    // A copy without the contract key gets it as well.
    if (Doc->FieldByName(QStringLiteral("ovpFkObjektVertrag")).AsInteger() != ASession.Controller().ObjektVertragID()) {
      Doc->Edit();
      Doc->FieldByName(QStringLiteral("ovpFkObjektVertrag")).SetAsInteger(ASession.Controller().ObjektVertragID());
      Doc->Post();
    }
  });
}

int TOfferteClipboard::PasteReinigungsgruppe(TOfferteSession &ASession)
{
  const int Loaded = LoadClipboard(ReinigungsgruppeID);
  if (Loaded != cpOK)
    return Loaded;
  TDataSet *G = ASession.qReinigungsgruppe();
  TbfwDataModule *Data = ASession.DataModule();
  if (!G || !Data)
    return cpFailed;
  G->CheckBrowseMode();
  // Computed before the transaction: equal origins mean the same database and the same contract.
  const bool SameQuote = bfwClipboard().Data().Mandant() == Origin(ASession);
  const int Key = ASession.Controller().ObjektVertragID();
  return PasteInTransaction(*Data, *G, [&] {
    TbfwXMLDataset X;
    LoadItem(0, X);
    TbfwFieldValueMapping Ids;
    TbfwCopyRecordFields Rules;
    Rules.Add(QStringLiteral("orgFkObjektVertrag"), ftInteger).SetUseFixValue(Key);
    Rules.Add(QStringLiteral("orgBenutzt"), ftInteger).SetUseFixValue(0);
    // The mapping records each source orgID against the new one, which the service rows below use
    // for their group key.
    Rules.Add(QStringLiteral("orgID"), ftAutoInc).FillValueMapping = &Ids;
    // A group copy holds exactly one row; any other count is treated as damaged data and rolls the
    // paste back.
    if (X.SaveToDataset(*G, &Rules) != 1)
      throw Exception(Tr("Die Daten in der Zwischenablage sind beschädigt."));
    // Key and orgBenutzt are written again after the save, as the document position paste does for
    // its key.
    G->Edit();
    G->FieldByName(QStringLiteral("orgFkObjektVertrag")).SetAsInteger(Key);
    G->FieldByName(QStringLiteral("orgBenutzt")).SetAsInteger(0);
    if (SameQuote) {
      TField &Nr = G->FieldByName(QStringLiteral("orgNr"));
      TField &Name = G->FieldByName(QStringLiteral("orgBezeichnung"));
      // Example: number "3" becomes "3K" and name "Büro" becomes "Büro - Kopie", so the copy is
      // told apart from its source in the same quote.
      Nr.SetAsString(Nr.AsString() + QLatin1Char('K'));
      Name.SetAsString(Name.AsString() + QStringLiteral(" - Kopie"));
    } else {
      // The standard plan is one of the source quote's plans.
      G->FieldByName(QStringLiteral("orgFkDispositionsplanStandard")).Clear();
      G->FieldByName(QStringLiteral("orgDispositionsplanManuellGesetzt")).SetAsInteger(0);
    }
    G->Post();
    if (!SameQuote)
      return;
    // The service rows refer to this quote's activities, so only a copy
    // inside the same quote takes them along.
    TbfwXMLDataset Rows;
    LoadItem(1, Rows);
    // The query serves only as the target the copied rows are appended to.
    auto LV = Data->CreateQuery(QStringLiteral("SELECT * FROM tObjektVertragLV WHERE olvFkReinigungsgruppe = -1"));
    TbfwCopyRecordFields LVRules;
    // The service rows get the new group's orgID through the mapping filled while saving the
    // group.
    TbfwCopyRecordField &Group = LVRules.Add(QStringLiteral("olvFkReinigungsgruppe"), ftInteger);
    Group.SetUseValueMapping(&Ids);
    Group.Required = true;
    Rows.SaveToDataset(*LV, &LVRules);
  });
}
