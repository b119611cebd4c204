/*
 * Copies one calculation (a tObjektVertrag row) together with its site, optionally its customer,
 * and its child tables, within one data module or into another; it can also replace chosen parts
 * of an existing calculation with a template's data. Execute opens a single destination
 * transaction and runs a TRun, which copies the person, site and contract rows through
 * TCopyRecords and then walks an ordered list of TStep records. Each TStep fills a TCopyRecordLog
 * of old and new keys, and later steps use these logs to rewrite their foreign keys. When
 * possible, TCopyRecordsSQLite copies each table set-wise instead of row by row.
 */
#include "database/uCopyCalculation.h"

#include "database/uBasePersonBL.h"
#include "database/uCopyRecords.h"
#include "database/uCopyRecordsSQLite.h"
#include "database/ubfwSQLiteDataModule.h"
#include "database/uObjektBL.h"
#include "database/uObjektVertragBL.h"
#include "database/uSchemeResults.h"
#include "database/ubfwDataModule.h"
#include "platform/data/dataSet.h"
#include "platform/rtl/rtlSysUtils.h"

#include <QFileInfo>
#include <QHash>
#include <functional>
#include <memory>

namespace {

// The note a copied site's address receives.
const QString kKopie = QStringLiteral("Kopie");
// The longest address every engine stores.
constexpr int kAdresseLength = 100;

// Which rows of a step's table belong to the source contract: those whose
// Column holds it, or with Parent those whose row of Parent (joined ON On)
// does.
struct TSourceRows
{
  // A source column alone selects the table's own rows of the contract.
  TSourceRows(const QString &AColumn) : Column(AColumn) {}
  TSourceRows(const QString &AParent, const QString &AOn, const QString &AColumn)
      : Column(AColumn), Parent(AParent), On(AOn)
  {
  }
  // Only rows whose row of AAlso (joined ON AAlsoOn, at most one) exists.
  TSourceRows Requiring(const QString &AAlso, const QString &AAlsoOn) const
  {
    // Returns a changed copy, so the TSourceRows it was called on keeps no extra join.
    TSourceRows R = *this;
    R.Also = AAlso;
    R.AlsoOn = AAlsoOn;
    return R;
  }
  QString SQL(const QString &ATable) const
  {
    // For example, column ovsFkObjektVertrag on tObjektVertragStundensatz gives SELECT * FROM
    // tObjektVertragStundensatz WHERE ovsFkObjektVertrag = ?.
    if (Parent.isEmpty())
      return QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(ATable, Column);
    const QString Required =
        Also.isEmpty() ? QString() : QStringLiteral(" INNER JOIN %1 ON %2").arg(Also, AlsoOn);
    // With a parent only the child's columns are selected (ATable.*), so the column list still
    // matches the destination table. For resource positions this reads SELECT
    // tObjektVertragRessourcePosition.* FROM tObjektVertragRessourcePosition INNER JOIN
    // tObjektVertragRessource ON respFkRessource = resID WHERE resFkObjektVertrag = ?. The extra
    // inner join drops rows whose required row is missing.
    return QStringLiteral("SELECT %1.* FROM %1 INNER JOIN %2 ON %3%4 WHERE %5 = ?")
        .arg(ATable, Parent, On, Required, Column);
  }
  QString Column, Parent, On, Also, AlsoOn;
};

// One child table's copy. DestinationWhere binds the destination contract
// when it holds a "?".
struct TStep
{
  // The step runs only when this data item is chosen.
  TCopyCalculationDataItem Item;
  QString Table;
  TSourceRows Source;
  // Selects the destination dataset the copies are appended to. The '= -1' forms are meant to
  // select nothing, while the '= ?' forms of the steps with a parent field return the contract's
  // rows, which the re-parenting needs.
  QString DestinationWhere;
  // Left empty for a table without a key of its own (tObjektVertragLV).
  QString KeyField;
  QString ContractField; // := destination contract
  // A column naming another row of the same table, as in a tree; it is re-parented to the copies.
  QString ParentField;
  // Receives this table's old and new keys for later steps; null when no later step refers to the
  // table.
  TCopyRecordLog *Log = nullptr;
  QString DeleteWhere = QString(); // replace mode: the target's rows go first
  bool KeyByMax = false; // plain integer key: destination's highest + 1
  std::function<void(TCopyRecords &)> Configure = nullptr;
  std::function<int()> After = nullptr; // once the rows are written
};

TSourceRows Joined(const QString &AParent, const QString &AOn, const QString &AWhere)
{
  return TSourceRows(AParent, AOn, AWhere);
}

// What a table holds, for the messages.
QString PartText(const QString &ATable)
{
  // Keys are lower case and the lookup lowers the name, so "tObjektVertrag" finds its entry.
  static const QHash<QString, QString> Parts = {
      {QStringLiteral("tperson"), QStringLiteral("Kunde")},
      {QStringLiteral("tobjekt"), QStringLiteral("Objekt")},
      {QStringLiteral("tobjektvertrag"), QStringLiteral("Kalkulation")},
      {QStringLiteral("tobjektvertragstundensatz"), QStringLiteral("Stundensätze")},
      {QStringLiteral("tobjektvertragraumnutzungsplan"), QStringLiteral("Raumnutzungspläne")},
      {QStringLiteral("tobjektleistungserbringer"), QStringLiteral("Leistungserbringer")},
      {QStringLiteral("tobjektdispositionsplan"), QStringLiteral("Dispositionspläne")},
      {QStringLiteral("tobjektvertragbodenbelag"), QStringLiteral("Bodenbeläge")},
      {QStringLiteral("tobjektvertragressource"), QStringLiteral("Ressourcen")},
      {QStringLiteral("tobjektvertragressourceposition"), QStringLiteral("Positionen der Ressourcen")},
      {QStringLiteral("tobjektvertraglvkategorie"), QStringLiteral("Kategorien der Tätigkeiten")},
      {QStringLiteral("tobjektvertraglvtaetigkeit"), QStringLiteral("Tätigkeiten")},
      {QStringLiteral("tobjektvertragposition"), QStringLiteral("Dokumente")},
      {QStringLiteral("tobjektvertragreinigungsgruppe"), QStringLiteral("Reinigungsgruppen")},
      {QStringLiteral("tobjektvertraglv"), QStringLiteral("Leistungsverzeichnis")},
      {QStringLiteral("tarbeitsposition"), QStringLiteral("Raumbuch")},
      {QStringLiteral("tobjektvertragraumzusatztyp"), QStringLiteral("Typen der Raumzusätze")},
      {QStringLiteral("tobjektvertragraumzusatz"), QStringLiteral("Raumzusätze")},
      {QStringLiteral("tobjektvertragvariable"), QStringLiteral("Variablen")},
      {QStringLiteral("tobjektvertragberechnungsschema"), QStringLiteral("Berechnungsschemas")},
      {QStringLiteral("tobjektvertragberechnungsschemapos"), QStringLiteral("Positionen der Berechnungsschemas")},
      {QStringLiteral("tarbeitspositionberechnung"), QStringLiteral("Resultate des Berechnungsschemas")},
  };
  const QString Part = Parts.value(ATable.toLower());
  // For example, tObjekt gives "Objekt (tObjekt)", while a table missing from the list is named as
  // it stands.
  return Part.isEmpty() ? ATable : QStringLiteral("%1 (%2)").arg(Part, ATable);
}

} // namespace

class TCopyCalculation::TRun
{
public:
  // Replace is fixed when the run is built, from the owner's options at that time.
  TRun(TCopyCalculation &AOwner, TbfwDataModule &ASource, TbfwDataModule &ADestination, TCopyRecordsSQLite *ASet)
      : O(AOwner), Src(ASource), Dst(ADestination), Set(ASet), Replace(AOwner.Options.contains(ccoReplaceExistingData))
  {
  }

  int Run();
  int DestinationContract() const { return Contract; }

private:
  bool Has(TCopyCalculationDataItem AItem) const { return O.DataItems.contains(AItem); }
  // Fail stores the message on the owner and hands the result back, so a caller can return
  // Fail(...) in one step.
  int Fail(int AResult, const QString &AMessage)
  {
    O.LastError = AMessage;
    return AResult;
  }
  // The part of the calculation that could not be written, and why.
  int Failed(int AResult, const QString &ATable, const QString &AReason)
  {
    return Fail(AResult, PartText(ATable) + QStringLiteral(": ") + AReason);
  }
  // Columns are matched by position: a table built in another order would
  // receive values in wrong columns.
  int CheckColumns(const QString &ATable, const QStringList &ASource, const QStringList &ADestination);
  static QStringList FieldNames(const TDataSet &AData);
  int Copy(const QString &ATable, TDataSet &ASource, TDataSet &ADestination, TCopyRecords &ACopy);
  int CopyPerson(TDataSet &ASource, int &ANewPersonID);
  int CopySite(TDataSet &ASource, int APersonID, int &ANewSiteID);
  int CopyContract(TDataSet &ASource, int ASiteID, int &ANewContractID);
  int RunStep(const TStep &AStep);
  int ChildSteps();
  int MapSelfReference(const QString &ATable, const QString &AKeyField, const QString &AField,
                       const QString &AContractField, TCopyRecordLog &ALog);

  TCopyCalculation &O;
  TbfwDataModule &Src;
  TbfwDataModule &Dst;
  // The child tables set-wise; null: row by row.
  TCopyRecordsSQLite *Set;
  const bool Replace;
  int SourceContract = 0;
  int Contract = 0;
  // One log for each table whose new keys later steps need; the name given is the key column the
  // log records.
  TCopyRecordLog Stundensatz{QStringLiteral("ovsID")}, Raumnutzungsplan{QStringLiteral("rnpID")},
      Dispo{QStringLiteral("ObjektDispositionsplanID")},
      Leistungserbringer{QStringLiteral("ObjektLeistungserbringerID")}, Bodenbelag{QStringLiteral("obtID")},
      Ressource{QStringLiteral("resID")}, Kategorie{QStringLiteral("olkID")}, Taetigkeit{QStringLiteral("oltID")},
      Gruppe{QStringLiteral("orgID")}, Raumbuch{QStringLiteral("ArbeitspositionID")},
      ZusatzTyp{QStringLiteral("orztID")}, Schema{QStringLiteral("obsID")}, SchemaPos{QStringLiteral("obspID")};
};

int TCopyCalculation::TRun::CheckColumns(const QString &ATable, const QStringList &ASource,
                                         const QStringList &ADestination)
{
  // For example, 30 source columns against 29 destination columns fail with -1 before any row is
  // written.
  if (ASource.size() != ADestination.size())
    return Fail(-1, QStringLiteral("Die Tabelle %1 hat in der Zieldatenbank %2 statt %3 Spalten.")
                        .arg(ATable)
                        .arg(ADestination.size())
                        .arg(ASource.size()));
  // Names are compared position by position and without regard to case.
  for (int i = 0; i < ASource.size(); ++i)
    if (ASource[i].compare(ADestination[i], Qt::CaseInsensitive) != 0)
      return Fail(-1, QStringLiteral("Die Spalte %1 der Tabelle %2 steht in der Zieldatenbank nicht an derselben "
                                     "Stelle (dort %3).")
                          .arg(ASource[i], ATable, ADestination[i]));
  return 0;
}

QStringList TCopyCalculation::TRun::FieldNames(const TDataSet &AData)
{
  QStringList Names;
  for (int i = 0; i < AData.FieldCount(); ++i)
    Names << AData.Fields(i).FieldName();
  return Names;
}

int TCopyCalculation::TRun::Copy(const QString &ATable, TDataSet &ASource, TDataSet &ADestination, TCopyRecords &ACopy)
{
  // The columns are checked first, so a table built differently fails before TCopyRecords writes
  // anything.
  if (const int r = CheckColumns(ATable, FieldNames(ASource), FieldNames(ADestination)); r != 0)
    return r;
  ACopy.SetSource(&ASource);
  ACopy.SetDestination(&ADestination);
  const int r = ACopy.Execute();
  // -1 from Execute gets a general message; any other nonzero result carries the message of
  // TCopyRecords, headed by the part of the calculation.
  if (r == -1)
    return Fail(r, QStringLiteral("Die Tabelle %1 konnte nicht kopiert werden.").arg(ATable));
  if (r != 0)
    return Failed(r, ATable, ACopy.LastError);
  return 0;
}

int TCopyCalculation::TRun::CopyPerson(TDataSet &ASource, int &ANewPersonID)
{
  // A selection meant to be empty, giving an open dataset with the table's columns to which the
  // copy is appended.
  auto Dest = Dst.CreateQuery(QStringLiteral("SELECT * FROM tPerson WHERE PersonID = -1"));
  // Declared after Dest, so it is destroyed first, as the logic needs; while it lives, its
  // handlers run on the appended copy's post.
  auto Logic = TBaseRecordBusinessLogic::Create<TBLPerson>(&Dst, Dest.get());
  TCopyRecordLog Log(QStringLiteral("PersonID"));
  TCopyRecords C;
  C.SetKeyFieldName(QStringLiteral("PersonID"));
  C.SetLog(&Log);
  // The change-log columns, GID and HoralisID are left out, so the copy does not take over the
  // source's values.
  for (const char *F : {"LogCreate", "LogCreateDate", "LogEdit", "LogEditDate", "LogLocked", "GID", "HoralisID"})
    C.ExcludeField(QString::fromLatin1(F));
  if (const int r = Copy(QStringLiteral("tPerson"), ASource, *Dest, C); r != 0)
    return r;
  // The destination's new key is read from the log by the source key's text; for source PersonID
  // 12 it is whatever key the copy received.
  ANewPersonID = Log.GetNewKey(ASource.FieldByName(QStringLiteral("PersonID")).AsString()).toInt();
  return 0;
}

int TCopyCalculation::TRun::CopySite(TDataSet &ASource, int APersonID, int &ANewSiteID)
{
  const bool OriginalNr = O.Options.contains(ccoUseOriginalNr);
  const TField &Nr = ASource.FieldByName(QStringLiteral("ObjektNr"));
  // The number is unique: found here, the copy stops before it writes.
  if (OriginalNr && !Nr.IsNull()) {
    // COUNT(*) always returns one row, so Fields(0) can be read without an Eof check.
    auto Used = Dst.CreateQuery(QStringLiteral("SELECT COUNT(*) FROM tObjekt WHERE ObjektNr = ?"), {Nr.AsInteger()});
    if (Used->Fields(0).AsInteger() > 0)
      return Fail(-3, QStringLiteral("Die Objektnummer %1 ist in der Zieldatenbank bereits vergeben.").arg(Nr.AsString()));
  }
  auto Dest = Dst.CreateQuery(QStringLiteral("SELECT * FROM tObjekt WHERE ObjektID = -1"));
  auto Logic = TBaseRecordBusinessLogic::Create<TBLObjekt>(&Dst, Dest.get());
  TCopyRecordLog Log(QStringLiteral("ObjektID"));
  TCopyRecords C;
  C.SetKeyFieldName(QStringLiteral("ObjektID"));
  C.SetLog(&Log);
  // Without the option the site number is left out of the copy.
  if (!OriginalNr)
    C.ExcludeField(QStringLiteral("ObjektNr"));
  for (const char *F : {"LogCreate", "LogCreateDate", "LogEdit", "LogEditDate", "LogLocked", "GID"})
    C.ExcludeField(QString::fromLatin1(F));
  // Linking points the site at the person the caller chose, with FkVerwalter also used as the
  // clerk. Otherwise all three columns name the copied person, or 0 when Run copied none.
  if (O.Options.contains(ccoLinkPerson)) {
    C.AddChange(QStringLiteral("FkVerwaltung"), O.Options_FkVerwaltung);
    C.AddChange(QStringLiteral("FkVerwalter"), O.Options_FkVerwalter);
    C.AddChange(QStringLiteral("FkSachbearbeiter"), O.Options_FkVerwalter);
  } else {
    for (const char *F : {"FkVerwaltung", "FkVerwalter", "FkSachbearbeiter"})
      C.AddChange(QString::fromLatin1(F), APersonID);
  }
  // For example, the Adresse "Hauptstrasse 1" becomes "Hauptstrasse 1(Kopie)", cut to 100
  // characters.
  if (O.Options.contains(ccoRemark))
    C.AddChange(QStringLiteral("Adresse"),
                QString(ASource.FieldByName(QStringLiteral("Adresse")).AsString() + QLatin1Char('(') + kKopie +
                        QLatin1Char(')'))
                    .left(kAdresseLength));
  if (const int r = Copy(QStringLiteral("tObjekt"), ASource, *Dest, C); r != 0)
    return r;
  ANewSiteID = Log.GetNewKey(ASource.FieldByName(QStringLiteral("ObjektID")).AsString()).toInt();
  return 0;
}

int TCopyCalculation::TRun::CopyContract(TDataSet &ASource, int ASiteID, int &ANewContractID)
{
  auto Dest = Dst.CreateQuery(QStringLiteral("SELECT * FROM tObjektVertrag WHERE ObjektVertragID = -1"));
  auto Logic = TBaseRecordBusinessLogic::Create<TBLObjektVertrag>(&Dst, Dest.get());
  TCopyRecordLog Log(QStringLiteral("ObjektVertragID"));
  TCopyRecords C;
  C.SetKeyFieldName(QStringLiteral("ObjektVertragID"));
  C.SetLog(&Log);
  if (!O.Options.contains(ccoUseOriginalNr))
    C.ExcludeField(QStringLiteral("ObjektVertragNr"));
  C.AddChange(QStringLiteral("FkObjekt"), ASiteID);
  if (const int r = Copy(QStringLiteral("tObjektVertrag"), ASource, *Dest, C); r != 0)
    return r;
  // Looked up by SourceContract, which Run sets before any copy starts.
  ANewContractID = Log.GetNewKey(QString::number(SourceContract)).toInt();
  return 0;
}

int TCopyCalculation::TRun::RunStep(const TStep &AStep)
{
  // A step whose item is not chosen copies nothing and counts as success.
  if (!Has(AStep.Item))
    return 0;
  // In replace mode the target's own rows of the table go first, for example DELETE FROM
  // tObjektVertragVariable WHERE ovvFkObjektVertrag = ? with the target contract bound.
  if (Replace && !AStep.DeleteWhere.isEmpty())
    if (!Dst.RunCommand(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(AStep.Table, AStep.DeleteWhere), {Contract}))
      return Failed(-3, AStep.Table, Dst.LastErrorMsg());
  TCopyRecords C;
  C.SetKeyFieldName(AStep.KeyField);
  C.SetParentFieldName(AStep.ParentField);
  C.SetLog(AStep.Log);
  // Every copy is attached to the destination contract through ContractField, which overrides the
  // source's value.
  if (!AStep.ContractField.isEmpty())
    C.AddChange(AStep.ContractField, Contract);
  // Configure adds the step's own foreign keys and cleared columns after the common settings.
  if (AStep.Configure)
    AStep.Configure(C);
  if (Set) {
    // The destination selections of the steps with a parent field return
    // the copies, so the set-wise copy re-parents every copy as the second
    // pass of the row-by-row copy does.
    if (const int r = CheckColumns(AStep.Table, Set->SourceColumns(AStep.Table), Set->DestinationColumns(AStep.Table));
        r != 0)
      return r;
    // New keys in the order the row-by-row copy reads the rows: both write
    // the same keys.
    const int r = Set->Copy(C, AStep.Table,
                            Set->SourceRows(AStep.Source.Column, AStep.Source.Parent, AStep.Source.On,
                                            AStep.Source.Also, AStep.Source.AlsoOn),
                            {SourceContract}, AStep.KeyByMax, &dynamic_cast<TbfwSQLiteDataModule &>(Src).DB(),
                            AStep.Source.SQL(AStep.Table));
    // -1 carries the set-wise copier's message as it stands; other results are headed by the part
    // of the calculation.
    if (r == -1)
      return Fail(r, Set->LastError);
    if (r != 0)
      return Failed(r, AStep.Table, Set->LastError);
    return AStep.After ? AStep.After() : 0;
  }
  // Row by row: the source rows of the source contract are read, and the destination is opened by
  // DestinationWhere, with the contract bound only when the condition holds a '?'.
  auto Source = Src.CreateQuery(AStep.Source.SQL(AStep.Table), {SourceContract});
  const QString DestSQL = QStringLiteral("SELECT * FROM %1 WHERE %2").arg(AStep.Table, AStep.DestinationWhere);
  auto Dest = AStep.DestinationWhere.contains(QLatin1Char('?')) ? Dst.CreateQuery(DestSQL, {Contract})
                                                                 : Dst.CreateQuery(DestSQL);
  if (AStep.KeyByMax) {
    // No engine numbers these keys: the copies continue after the highest.
    auto Max = Dst.CreateQuery(QStringLiteral("SELECT MAX(%1) FROM %2").arg(AStep.KeyField, AStep.Table));
    // For example, with 40 as the highest key the copies get 41, 42 and so on, one for each new
    // record.
    int Next = Max->Fields(0).AsInteger();
    const QString Key = AStep.KeyField;
    // Next is captured by value in a mutable lambda, so the counter lives in the handler and grows
    // with each record this dataset creates.
    Dest->OnNewRecord = [Key, Next](TDataSet &D) mutable { D.FieldByName(Key).SetAsInteger(++Next); };
  }
  if (const int r = Copy(AStep.Table, *Source, *Dest, C); r != 0)
    return r;
  return AStep.After ? AStep.After() : 0;
}

// A column naming another row of the same table, which may be written after
// the row itself: mapped once every row has its new key. A row that was not
// copied leaves Null; codes of 0 and below stay. Every row of the contract
// is a copy (replace mode takes none of these tables).
int TCopyCalculation::TRun::MapSelfReference(const QString &ATable, const QString &AKeyField, const QString &AField,
                                             const QString &AContractField, TCopyRecordLog &ALog)
{
  // For example, a copy whose FkGleicheArbeitenWie holds old key 15 gets the key the log holds for
  // 15, or Null when row 15 was not copied.
  auto Rows = Dst.CreateQuery(
      QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? AND %2 > 0").arg(AKeyField, AField, ATable, AContractField),
      {Contract});
  const QString Update = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(ATable, AField, AKeyField);
  for (Rows->First(); !Rows->Eof(); Rows->Next()) {
    const QString NewKey = ALog.GetNewKey(Rows->Fields(1).AsString());
    // An empty lookup becomes Null; any other new key is bound as a 64-bit number against the
    // row's own key.
    if (!Dst.RunCommand(Update, {NewKey.isEmpty() ? QVariant() : QVariant(NewKey.toLongLong()), Rows->Fields(0).Value()}))
      return Failed(-3, ATable, Dst.LastErrorMsg());
  }
  return 0;
}

void TCopyCalculation::SchemePositionKeys(TCopyRecords &ACopy, TCopyRecordLog *APlans, TCopyRecordLog *ARates,
                                          TCopyRecordLog *AAdditionTypes)
{
  // A null log clears these keys, which the call in ChildSteps relies on for tables that are not
  // copied along.
  ACopy.AddForeignKey(QStringLiteral("obspFkIntervall"), APlans, {true});
  ACopy.AddForeignKey(QStringLiteral("obspFkStundensatz"), ARates, {true});
  // Basis type 4 counts the additions of one type; the other basis types
  // keep a kind or a number there.
  ACopy.AddForeignKey(QStringLiteral("obspBasisID"), AAdditionTypes,
                      {true, QStringLiteral("obspBasisTyp"), QStringLiteral("4")});
}

int TCopyCalculation::TRun::ChildSteps()
{
  // A reference through a log, or cleared when the referenced table is not
  // copied at all.
  auto Via = [this](TCopyRecords &C, const QString &AField, TCopyRecordLog *ALog, TCopyCalculationDataItem AItem) {
    if (Has(AItem))
      C.AddForeignKey(AField, ALog);
    else
      C.AddChange(AField, QVariant());
  };
  // The same for a column that keeps codes of 0 and below beside its keys
  // (a plan column's standard choices): the codes stay either way.
  auto ViaKeepingCodes = [this](TCopyRecords &C, const QString &AField, TCopyRecordLog *ALog,
                                TCopyCalculationDataItem AItem) {
    // Without the item the log is null, which clears the keys while the codes stay.
    C.AddForeignKey(AField, Has(AItem) ? ALog : nullptr, {true});
  };
  // Yields null for an unchosen item, which SchemePositionKeys turns into cleared keys.
  auto LogOf = [this](TCopyRecordLog &ALog, TCopyCalculationDataItem AItem) { return Has(AItem) ? &ALog : nullptr; };
  auto Clear = [](TCopyRecords &C, const QStringList &AFields) {
    for (const QString &F : AFields)
      C.AddChange(F, QVariant());
  };
  // "%1 = -1" gives the empty destination selection of a table whose rows are only appended.
  const QString None = QStringLiteral("%1 = -1");
  // The order follows the references: apart from FkGleicheArbeitenWie, every foreign key a step
  // maps points into a table that an earlier step copied and logged. Tables without a contract
  // column of their own reach the contract through their parent's join and have no ContractField.
  const std::vector<TStep> Steps = {
      {ccdStundensatz, QStringLiteral("tObjektVertragStundensatz"), QStringLiteral("ovsFkObjektVertrag"),
       None.arg(QStringLiteral("ovsID")), QStringLiteral("ovsID"), QStringLiteral("ovsFkObjektVertrag"), {},
       &Stundensatz},
      {ccdRaumnutzungsplan, QStringLiteral("tObjektVertragRaumnutzungsplan"), QStringLiteral("rnpFkObjektVertrag"),
       None.arg(QStringLiteral("rnpID")), QStringLiteral("rnpID"), QStringLiteral("rnpFkObjektVertrag"), {},
       &Raumnutzungsplan, {}, true},
      // Before the plans, which name their service provider.
      {ccdLeistungserbringer, QStringLiteral("tObjektLeistungserbringer"), QStringLiteral("FkObjektVertrag"),
       None.arg(QStringLiteral("ObjektLeistungserbringerID")), QStringLiteral("ObjektLeistungserbringerID"),
       QStringLiteral("FkObjektVertrag"), {}, &Leistungserbringer, {}, true},
      {ccdDispoplan, QStringLiteral("tObjektDispositionsplan"), QStringLiteral("FkObjektVertrag"),
       None.arg(QStringLiteral("ObjektDispositionsplanID")), QStringLiteral("ObjektDispositionsplanID"),
       QStringLiteral("FkObjektVertrag"), {}, &Dispo, {}, false,
       [&](TCopyRecords &C) {
         // A plan's service provider is mapped when providers are copied; otherwise the key is
         // cleared and codes of 0 and below stay.
         ViaKeepingCodes(C, QStringLiteral("FkObjektleistungserbringer"), &Leistungserbringer, ccdLeistungserbringer);
       }},
      {ccdBodenbelag, QStringLiteral("tObjektVertragBodenbelag"), QStringLiteral("obtFkObjektVertrag"),
       None.arg(QStringLiteral("obtID")), QStringLiteral("obtID"), QStringLiteral("obtFkObjektVertrag"), {},
       &Bodenbelag},
      {ccdRessource, QStringLiteral("tObjektVertragRessource"), QStringLiteral("resFkObjektVertrag"),
       None.arg(QStringLiteral("resID")), QStringLiteral("resID"), QStringLiteral("resFkObjektVertrag"), {},
       &Ressource},
      {ccdRessource, QStringLiteral("tObjektVertragRessourcePosition"),
       Joined(QStringLiteral("tObjektVertragRessource"),
               QStringLiteral("respFkRessource = resID"), QStringLiteral("resFkObjektVertrag")),
       None.arg(QStringLiteral("respID")), QStringLiteral("respID"), {}, {}, nullptr, {}, false,
       [&](TCopyRecords &C) {
         // Both the parent resource and the resource a position names map through the log that the
         // step before filled.
         C.AddForeignKey(QStringLiteral("respFkRessource"), &Ressource);
         C.AddForeignKey(QStringLiteral("respFkPositionRessource"), &Ressource);
         // A supplier is a person outside the copy: only this database has it.
         if (&Src != &Dst)
           C.AddChange(QStringLiteral("respFkLieferant"), QVariant());
       }},
      {ccdLeistungsverzeichnis, QStringLiteral("tObjektVertragLVKategorie"), QStringLiteral("olkFkObjektVertrag"),
       None.arg(QStringLiteral("olkID")), QStringLiteral("olkID"), QStringLiteral("olkFkObjektVertrag"), {},
       &Kategorie},
      {ccdLeistungsverzeichnis, QStringLiteral("tObjektVertragLVTaetigkeit"),
       Joined(QStringLiteral("tObjektVertragLVKategorie"),
               QStringLiteral("oltFkKategorie = olkID"), QStringLiteral("olkFkObjektVertrag")),
       None.arg(QStringLiteral("oltID")), QStringLiteral("oltID"), {}, {}, &Taetigkeit, {}, false,
       [&](TCopyRecords &C) {
         // Categories were copied in the step before, so every activity's category maps; a
         // material resource maps only when resources are chosen and is Null otherwise.
         C.AddForeignKey(QStringLiteral("oltFkKategorie"), &Kategorie);
         Via(C, QStringLiteral("oltFkMaterialRessource"), &Ressource, ccdRessource);
       }},
      {ccdDokumente, QStringLiteral("tObjektVertragPosition"), QStringLiteral("ovpFkObjektVertrag"),
       QStringLiteral("ovpFkObjektVertrag = ?"), QStringLiteral("ovpID"), QStringLiteral("ovpFkObjektVertrag"),
       QStringLiteral("ovpFkParent"), nullptr, QStringLiteral("ovpFkObjektVertrag")},
      {ccdReinigungsgruppen, QStringLiteral("tObjektVertragReinigungsgruppe"), QStringLiteral("orgFkObjektVertrag"),
       None.arg(QStringLiteral("orgID")), QStringLiteral("orgID"), QStringLiteral("orgFkObjektVertrag"), {}, &Gruppe,
       {}, false,
       [&](TCopyRecords &C) {
         // The manually set standard performances are cleared unless their item is chosen, and the
         // calculated ones (the "B" columns) likewise by their own item.
         if (!Has(ccdReinigungsgruppenRLManuell))
           Clear(C, {QStringLiteral("orgRichtleistungBelag1"), QStringLiteral("orgRichtleistungBelag2"),
                     QStringLiteral("orgRichtleistungBelag3"), QStringLiteral("orgRichtleistungBelag4"),
                     QStringLiteral("orgRichtleistungBelag5")});
         if (!Has(ccdReinigungsgruppenRLBerechnet))
           Clear(C, {QStringLiteral("orgRichtleistungBelag1B"), QStringLiteral("orgRichtleistungBelag2B"),
                     QStringLiteral("orgRichtleistungBelag3B"), QStringLiteral("orgRichtleistungBelag4B"),
                     QStringLiteral("orgRichtleistungBelag5B")});
         Via(C, QStringLiteral("orgFkDispositionsplanStandard"), &Dispo, ccdDispoplan);
       }},
      // Its key holds the group: without the groups there is nothing to copy.
      {Has(ccdReinigungsgruppen) ? ccdLeistungsverzeichnis : ccdReinigungsgruppen, QStringLiteral("tObjektVertragLV"),
       Joined(QStringLiteral("tObjektVertragReinigungsgruppe"),
               QStringLiteral("olvFkReinigungsgruppe = orgID"), QStringLiteral("orgFkObjektVertrag")),
       QStringLiteral("olvFkTaetigkeit = -1"), {}, {}, {}, nullptr, {}, false,
       [&](TCopyRecords &C) {
         // When groups are not chosen, this step's item is the unchosen ccdReinigungsgruppen, so
         // RunStep skips it; when they are chosen, the step runs with the service list. Group and
         // activity always map, because both logs are filled by the time this step runs.
         C.AddForeignKey(QStringLiteral("olvFkReinigungsgruppe"), &Gruppe);
         C.AddForeignKey(QStringLiteral("olvFkTaetigkeit"), &Taetigkeit);
         Via(C, QStringLiteral("olvFkObjektDispositionsplan"), &Dispo, ccdDispoplan);
         Via(C, QStringLiteral("olvFkObjektDispositionsplanKR"), &Dispo, ccdDispoplan);
         Via(C, QStringLiteral("olvFkMaterialRessource"), &Ressource, ccdRessource);
       }},
      {ccdRaumbuch, QStringLiteral("tArbeitsposition"), QStringLiteral("FkObjektVertrag"),
       QStringLiteral("FkObjektVertrag = ?"), QStringLiteral("ArbeitspositionID"), QStringLiteral("FkObjektVertrag"),
       QStringLiteral("FkOrdner"), &Raumbuch, {}, false,
       [&](TCopyRecords &C) {
         // Each of the three plan columns is mapped or cleared in the same way.
         for (const char *F : {"FkObjektDispositionsplan", "FkObjektDispositionsplan2", "FkObjektDispositionsplan3"})
           Via(C, QString::fromLatin1(F), &Dispo, ccdDispoplan);
         // The service provider maps through its log whatever is chosen, unlike the columns around
         // it, which Via clears.
         C.AddForeignKey(QStringLiteral("FkObjektLeistungserbringer"), &Leistungserbringer);
         Via(C, QStringLiteral("FkObjektVertragBodenbelag"), &Bodenbelag, ccdBodenbelag);
         Via(C, QStringLiteral("FkObjektVertragReinigungsgruppe"), &Gruppe, ccdReinigungsgruppen);
         ViaKeepingCodes(C, QStringLiteral("FkStundensatz"), &Stundensatz, ccdStundensatz);
         ViaKeepingCodes(C, QStringLiteral("FkRaumnutzungsplan"), &Raumnutzungsplan, ccdRaumnutzungsplan);
         // Set-wise every node's new key is known before a row is written:
         // a node taking over a later node's services is mapped at once.
         if (Set)
           C.AddForeignKey(QStringLiteral("FkGleicheArbeitenWie"), &Raumbuch, {true});
         // Without the manual performances, the room's performance per hour and its yearly figures
         // are cleared as well.
         if (!Has(ccdReinigungsgruppenRLManuell))
           Clear(C, {QStringLiteral("RichtleistungFlaecheProStd"), QStringLiteral("JahrMinuten"),
                     QStringLiteral("JahrTotalMinuten"), QStringLiteral("JahrTotalBetrag")});
       },
       // Row by row a node may take over the service content of a node
       // copied after it.
       [&] {
         if (Set)
           return 0;
         // Runs after every node of the contract has been written, so each reference finds its new
         // key in the Raumbuch log.
         return MapSelfReference(QStringLiteral("tArbeitsposition"), QStringLiteral("ArbeitspositionID"),
                                 QStringLiteral("FkGleicheArbeitenWie"), QStringLiteral("FkObjektVertrag"), Raumbuch);
       }},
      {ccdRaumbuch, QStringLiteral("tObjektVertragRaumZusatzTyp"), QStringLiteral("orztFkObjektVertrag"),
       None.arg(QStringLiteral("orztID")), QStringLiteral("orztID"), QStringLiteral("orztFkObjektVertrag"), {},
       &ZusatzTyp, {}, false,
       [&](TCopyRecords &C) {
         // The rate is cleared when rates are not copied; the interval keeps its codes either way.
         Via(C, QStringLiteral("orztFkStundensatz"), &Stundensatz, ccdStundensatz);
         ViaKeepingCodes(C, QStringLiteral("orztFkIntervall"), &Dispo, ccdDispoplan);
       }},
      {ccdRaumbuch, QStringLiteral("tObjektVertragRaumZusatz"), QStringLiteral("orzFkObjektVertrag"),
       None.arg(QStringLiteral("orzID")), QStringLiteral("orzID"), QStringLiteral("orzFkObjektVertrag"), {}, nullptr,
       {}, false,
       [&](TCopyRecords &C) {
         // Rooms and addition types were copied in earlier steps, so both references map.
         C.AddForeignKey(QStringLiteral("orzFkArbeitsposition"), &Raumbuch);
         C.AddForeignKey(QStringLiteral("orzFkTyp"), &ZusatzTyp);
         ViaKeepingCodes(C, QStringLiteral("orzFkIntervall"), &Dispo, ccdDispoplan);
       }},
      {ccdVariablen, QStringLiteral("tObjektVertragVariable"), QStringLiteral("ovvFkObjektVertrag"),
       None.arg(QStringLiteral("ovvID")), QStringLiteral("ovvID"), QStringLiteral("ovvFkObjektVertrag"), {}, nullptr,
       QStringLiteral("ovvFkObjektVertrag")},
      {ccdBerechnungsschema, QStringLiteral("tObjektVertragBerechnungsschema"), QStringLiteral("obsFkObjektVertrag"),
       None.arg(QStringLiteral("obsID")), QStringLiteral("obsID"), QStringLiteral("obsFkObjektVertrag"), {}, &Schema,
       QStringLiteral("obsFkObjektVertrag")},
      {ccdBerechnungsschema, QStringLiteral("tObjektVertragBerechnungsschemaPos"),
       Joined(QStringLiteral("tObjektVertragBerechnungsschema"),
               QStringLiteral("obspFkBerechnungsschema = obsID"), QStringLiteral("obsFkObjektVertrag")),
       None.arg(QStringLiteral("obspID")), QStringLiteral("obspID"), {}, {}, &SchemaPos, {}, false,
       [&](TCopyRecords &C) {
         // Schemes were copied in the step before, so every position's scheme maps.
         C.AddForeignKey(QStringLiteral("obspFkBerechnungsschema"), &Schema);
         // Tables not copied along (so in replace mode) leave them cleared.
         SchemePositionKeys(C, LogOf(Dispo, ccdDispoplan), LogOf(Stundensatz, ccdStundensatz),
                            LogOf(ZusatzTyp, ccdRaumbuch));
       }},
      // Its scheme position is required: without the schemes nothing is
      // copied, and a row whose position is gone (as files written before a
      // replaced scheme took its results along hold) names nothing to copy.
      {Has(ccdBerechnungsschema) ? ccdRaumbuch : ccdBerechnungsschema, QStringLiteral("tArbeitspositionBerechnung"),
       Joined(QStringLiteral("tArbeitsposition"),
               QStringLiteral("apbFkArbeitsposition = ArbeitspositionID"), QStringLiteral("tArbeitsposition.FkObjektVertrag"))
           .Requiring(QStringLiteral("tObjektVertragBerechnungsschemaPos"),
                      QStringLiteral("obspID = apbFkObjektVertragBerechnungsschemaPos")),
       None.arg(QStringLiteral("apbID")), QStringLiteral("apbID"), {}, {}, nullptr, {}, false,
       [&](TCopyRecords &C) {
         // This step runs only when the schemes are chosen and, through its item, only with the
         // room book; otherwise its item is the unchosen ccdBerechnungsschema and RunStep skips
         // it.
         C.AddForeignKey(QStringLiteral("apbFkObjektVertragBerechnungsschemaPos"), &SchemaPos);
         C.AddForeignKey(QStringLiteral("apbFkArbeitsposition"), &Raumbuch);
       }},
  };
  // The first failing step ends the run, and Execute's rollback undoes the rows of the earlier
  // steps.
  for (const TStep &Step : Steps)
    if (const int r = RunStep(Step); r != 0)
      return r;
  return 0;
}

int TCopyCalculation::TRun::Run()
{
  SourceContract = O.SourceObjektVertragID;
  // Refused before anything is read; this refusal is what lets MapSelfReference treat every
  // room-book row of a contract as a copy.
  if (Replace && Has(ccdRaumbuch))
    return Fail(-1, QStringLiteral("Das Raumbuch kann nicht in eine bestehende Kalkulation übernommen werden."));
  auto SrcContract =
      Src.CreateQuery(QStringLiteral("SELECT * FROM tObjektVertrag WHERE ObjektVertragID = ?"), {SourceContract});
  if (SrcContract->Eof())
    return Fail(-1, QStringLiteral("Die Kalkulation %1 wurde nicht gefunden.").arg(SourceContract));
  auto SrcSite = Src.CreateQuery(QStringLiteral("SELECT * FROM tObjekt WHERE ObjektID = ?"),
                                 {SrcContract->FieldByName(QStringLiteral("FkObjekt")).AsInteger()});
  if (SrcSite->Eof())
    return Fail(-1, QStringLiteral("Das Objekt der Kalkulation %1 wurde nicht gefunden.").arg(SourceContract));

  int SiteID = 0;
  // Replace writes into the existing contract and its site, so no person, site or contract row is
  // copied.
  if (Replace) {
    Contract = O.DestinationObjektVertragID;
    auto Target =
        Dst.CreateQuery(QStringLiteral("SELECT ObjektVertragID, FkObjekt FROM tObjektVertrag WHERE ObjektVertragID = ?"),
                        {Contract});
    if (Target->Eof())
      return Fail(-1, QStringLiteral("Die Kalkulation %1 wurde nicht gefunden.").arg(Contract));
    SiteID = Target->FieldByName(QStringLiteral("FkObjekt")).AsInteger();
  } else {
    int PersonID = 0;
    // With ccoLinkPerson the site points at the caller's person and no customer is copied;
    // PersonID stays 0 when the site has no customer row.
    if (!O.Options.contains(ccoLinkPerson)) {
      const TField &Customer = SrcSite->FieldByName(QStringLiteral("FkVerwaltung"));
      // A Null customer is looked up as -1, so the query finds no row and no person is copied.
      auto SrcPerson = Src.CreateQuery(QStringLiteral("SELECT * FROM tPerson WHERE PersonID = ?"),
                                       {Customer.IsNull() ? -1 : Customer.AsInteger()});
      // A site without a customer row copies no person.
      if (!SrcPerson->Eof())
        if (const int r = CopyPerson(*SrcPerson, PersonID); r != 0)
          return r;
    }
    if (const int r = CopySite(*SrcSite, PersonID, SiteID); r != 0)
      return r;
    if (const int r = CopyContract(*SrcContract, SiteID, Contract); r != 0)
      return r;
  }

  if (const int r = ChildSteps(); r != 0)
    return r;
  // The target's former positions are gone with their schemes: their
  // results go too, and the figures wait for the next calculation.
  if (Replace && Has(ccdBerechnungsschema) && !TSchemeResults::PositionsReplaced(Dst, Contract))
    return Failed(-3, QStringLiteral("tArbeitspositionBerechnung"), Dst.LastErrorMsg());

  // The notes: taken when chosen; a new calculation otherwise starts without.
  auto Note = [&](const QString &ATable, const QString &AKey, int AID, const QString &AField, const TDataSet &ASource,
                  TCopyCalculationDataItem AItem) {
    // For example, with site notes chosen tObjekt.Text takes the source's text; when they are not
    // chosen, a new copy gets Null and a replaced target keeps its own.
    if (Has(AItem))
      return Dst.RunCommand(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(ATable, AField, AKey),
                            {ASource.FieldByName(AField).Value(), AID});
    if (Replace)
      return true;
    return Dst.RunCommand(QStringLiteral("UPDATE %1 SET %2 = NULL WHERE %3 = ?").arg(ATable, AField, AKey), {AID});
  };
  // The site note is written only after the contract note succeeded; in replace mode SiteID is the
  // target's site.
  if (!Note(QStringLiteral("tObjektVertrag"), QStringLiteral("ObjektVertragID"), Contract, QStringLiteral("Wegleitung"),
            *SrcContract, ccdObjektVertragWegleitung) ||
      !Note(QStringLiteral("tObjekt"), QStringLiteral("ObjektID"), SiteID, QStringLiteral("Text"), *SrcSite,
            ccdObjektNotizen))
    return Fail(-3, Dst.LastErrorMsg());
  return 0;
}

TCopyCalculation::TCopyCalculation() : DataItems(AllDataItems()) {}

TCopyCalculationDataItems TCopyCalculation::AllDataItems()
{
  TCopyCalculationDataItems All;
  // Every value from ccdKunde through ccdObjektNotizen is inserted, so by default a copy takes
  // every item in that range.
  for (int i = ccdKunde; i <= ccdObjektNotizen; ++i)
    All.insert(TCopyCalculationDataItem(i));
  return All;
}

void TCopyCalculation::PrepareReplaceData(int AObjektVertragID, const TCopyCalculationDataItems &AData)
{
  // This only switches on replace mode and stores the target and the items; Execute and TRun read
  // these fields later.
  Options.insert(ccoReplaceExistingData);
  DestinationObjektVertragID = AObjektVertragID;
  DataItems = AData;
}

std::unique_ptr<TCopyRecordsSQLite> TCopyCalculation::SetWiseCopy(TbfwDataModule &ASource, TbfwDataModule &ADestination)
{
  auto *Source = dynamic_cast<TbfwSQLiteDataModule *>(&ASource);
  auto *Destination = dynamic_cast<TbfwSQLiteDataModule *>(&ADestination);
  // Anything but two connected SQLite modules returns null, which means the copy runs row by row.
  if (!Source || !Destination || !Source->Connected() || !Destination->Connected())
    return nullptr;
  auto Set = std::make_unique<TCopyRecordsSQLite>(Destination->DB());
  // Within one module no attach is needed, because source and destination tables share one
  // connection.
  if (Source == Destination)
    return Set;
  // The attached file shows what is committed: a source with work of its
  // own still open, or the same file through a second connection (whose
  // locks this one would wait for), is copied row by row.
  const QString File = Source->DB().FileName();
  if (Source->InTransaction() || Destination->InTransaction() ||
      QFileInfo(File).canonicalFilePath() == QFileInfo(Destination->DB().FileName()).canonicalFilePath())
    return nullptr;
  // A failed attach also returns null, so the copy runs row by row.
  return Set->Attach(File) ? std::move(Set) : nullptr;
}

int TCopyCalculation::Execute()
{
  LastError.clear();
  LastErrorDetail.clear();
  if (!SourceDataModule)
    return -1;
  // Without a destination module the copy goes into the source module.
  TbfwDataModule &Dest = DestinationDataModule ? *DestinationDataModule : *SourceDataModule;
  // Attached before the transaction, detached after it.
  std::unique_ptr<TCopyRecordsSQLite> Set = AllowSetWise ? SetWiseCopy(*SourceDataModule, Dest) : nullptr;
  // Tells the caller which path the copy took.
  CopiedSetWise = Set != nullptr;
  if (!Dest.TransBegin()) {
    LastError = Dest.LastErrorMsg();
    return -3;
  }
  // Starts as -3, so an exception thrown before Run returns counts as a failure.
  int Result = -3;
  int NewContract = 0;
  try {
    TRun Run(*this, *SourceDataModule, Dest, Set.get());
    Result = Run.Run();
    if (Result == 0)
      NewContract = Run.DestinationContract();
    if (Result == 0 && !Dest.TransCommit()) {
      LastError = Dest.LastErrorMsg();
      Result = -3;
    }
  } catch (const std::exception &E) {
    const auto *Ex = dynamic_cast<const Exception *>(&E);
    // Framework exceptions give their own message; any other exception gives what() in the local
    // encoding.
    LastError = Ex ? Ex->Message() : QString::fromLocal8Bit(E.what());
    Result = -3;
  }
  if (Result != 0) {
    try {
      Dest.TransRollback();
    } catch (const std::exception &) {
      // The failure that brought us here is the one to report.
    }
    // Which quote, in words; the database's reason follows.
    const QString Headline =
        Options.contains(ccoReplaceExistingData)
            ? QStringLiteral("Die Daten der Vorlage %1 konnten nicht in die Kalkulation %2 übernommen werden.")
                  .arg(QuoteText(*SourceDataModule, SourceObjektVertragID),
                       QuoteText(Dest, DestinationObjektVertragID))
            : QStringLiteral("Die Kalkulation %1 konnte nicht kopiert werden.")
                  .arg(QuoteText(*SourceDataModule, SourceObjektVertragID));
    // LastErrorDetail keeps the bare reason, while LastError becomes the headline followed by that
    // reason on a new line, or the headline alone when there is no reason.
    LastErrorDetail = LastError;
    LastError = LastError.isEmpty() ? Headline : Headline + QLatin1Char('\n') + LastError;
    return Result;
  }
  // In replace mode NewContract is the target itself, so the field keeps its value.
  DestinationObjektVertragID = NewContract;
  return 0;
}

QString TCopyCalculation::QuoteText(TbfwDataModule &AData, int AObjektVertragID)
{
  try {
    auto Q = AData.CreateQuery(QStringLiteral("SELECT ObjektVertragNr, Adresse, PLZOrt FROM tObjektVertrag INNER JOIN "
                                              "tObjekt ON FkObjekt = ObjektID WHERE ObjektVertragID = ?"),
                               {AObjektVertragID});
    if (Q->Active() && !Q->Eof()) {
      QStringList Site;
      // Adresse and PLZOrt, whichever of them is not blank, are joined by ", ".
      for (int I : {1, 2})
        if (const QString Part = Q->Fields(I).AsString().trimmed(); !Part.isEmpty())
          Site << Part;
      const QString Nr = Q->Fields(0).AsString().trimmed();
      const QString Where = Site.join(QStringLiteral(", "));
      // For example, number K-17 with Adresse A and a blank PLZOrt gives "K-17 (A)"; with neither
      // a number nor an address, the key itself is used.
      if (Nr.isEmpty())
        return Where.isEmpty() ? QString::number(AObjektVertragID) : Where;
      return Where.isEmpty() ? Nr : QStringLiteral("%1 (%2)").arg(Nr, Where);
    }
  } catch (const std::exception &) {
    // A module that cannot answer still gets its quote named by its key.
  }
  return QString::number(AObjektVertragID);
}
