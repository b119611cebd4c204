/*
 * Shows and saves one room-book node's details without a window. The constructor builds the grid
 * table qZusatz and fills the grouping and operating-week lists from the quote. Load then filters
 * the quote's additions copy to the node's treeID. It splits the types into property types
 * (orztErfassung 1) and grid types, fills Properties and qZusatz, and deletes additions whose type
 * no longer exists. Save writes properties and grid rows back into the copy, deletes grid
 * additions the user removed, and sets the node's HatDetails. Close, also run by the destructor,
 * restores the copy's earlier filter, so Load must come before Save.
 */
#include "calculation/uRaumDetails.h"
#include "calculation/uEingabeGrenzen.h"

#include "database/ubfwDataModule.h"
#include "framework/ubfwMessages.h"
#include "platform/rtl/rtlSysUtils.h"

#include <QCoreApplication>
#include <QSet>

namespace {

// Uses the context "TDlgRaumDetails", so these texts share their translations with the dialog's
// own texts.
QString Tr(const char *AText) { return QCoreApplication::translate("TDlgRaumDetails", AText); }

// A list of a dataset's rows by bookmark (the cursor stays): an empty item
// for Null, then one per row.
std::vector<TOfferteDaten::TComboItem> ListItems(const TDataSet *ADataset, const QString &AKey,
                                                 const std::function<QString(const TDataSet &, TBookmark)> &AText)
{
  // The leading Null item is there even when the dataset is missing or inactive or has no key
  // field, so a combo always has at least one entry.
  std::vector<TOfferteDaten::TComboItem> Items{{QVariant(), QString()}};
  if (!ADataset || !ADataset->Active())
    return Items;
  const TField *Key = ADataset->FindField(AKey);
  if (!Key)
    return Items;
  // Each item's value is the row's key field and its text comes from AText; rows are read by
  // bookmark, so the order is that of the visible records.
  for (TBookmark Row : ADataset->VisibleRecords())
    Items.push_back({ADataset->RecordValue(Row, Key->Index()), AText(*ADataset, Row)});
  return Items;
}

// Gives an empty string when the field does not exist, so a missing column makes an empty text
// part instead of an error.
QString Cell(const TDataSet &ADataset, TBookmark ARow, const char *AField)
{
  const TField *F = ADataset.FindField(QLatin1String(AField));
  return F ? F->DisplayTextOf(ADataset.RecordCell(ARow, F->Index())) : QString();
}

} // namespace

TRaumDetails::TRaumDetails(TOfferteDaten &AQuote) : FQuote(AQuote)
{
  // ID is the grid row's own key; GridRecID holds the key of the stored addition in the copy and
  // is 0 for a row that is not stored yet.
  qZusatz.AddField(QStringLiteral("ID"), ftAutoInc);
  qZusatz.AddField(QStringLiteral("orzFkTyp"), ftInteger);
  qZusatz.AddField(QStringLiteral("orzText"), ftMemo);
  qZusatz.AddField(QStringLiteral("orzMenge"), ftFloat);
  qZusatz.AddField(QStringLiteral("orzEinzelpreis"), ftCurrency);
  qZusatz.AddField(QStringLiteral("orzTotal"), ftCurrency);
  qZusatz.AddField(QStringLiteral("orzFkIntervall"), ftInteger);
  qZusatz.AddField(QStringLiteral("orztBerechnung"), ftInteger);
  qZusatz.AddField(QStringLiteral("GridRecID"), ftInteger);
  qZusatz.AddField(QStringLiteral("orzEinheit"), ftString, 10);
  qZusatz.Open();
  // The same kind etRaumZusatz is passed to EingabeFehler in PropertyError, so grid cells and
  // property fields check against the same limits.
  InstallEingabeGrenzen(qZusatz, etRaumZusatz);

  TOfferteDaten::TGruppierungen Loaded;
  FQuote.LoadGroupings(Loaded);
  // A grouping with an empty name is hidden, but it still gets a caption and items. For names
  // "Etage" and "", the first shows as "Etage:", the second is hidden, and GruppierungVisible is
  // true because any one visible grouping is enough.
  for (size_t i = 0; i < Groupings.size(); ++i) {
    const TRaumbuchGruppierung &G = Loaded[i];
    TGrouping &Out = Groupings[i];
    Out.Visible = !G.Name().isEmpty();
    Out.Caption = G.Name() + QLatin1Char(':');
    Out.Items.push_back({QVariant(), QString()});
    for (int k = 0; k < G.Count(); ++k)
      Out.Items.push_back({G.Items(k).ID(), G.Items(k).Name()});
    GruppierungVisible = GruppierungVisible || Out.Visible;
  }
  BetriebswochenVisible = FQuote.OperatingWeeksShown();
  BetriebswochenItems = FQuote.OperatingWeeksItems();
  // The default shows a warning box; a caller may replace OnWarning, for example to collect the
  // messages.
  OnWarning = [](const QString &AMessage) { ShowMessageDialog(AMessage, mtWarning, mbOK); };
}

// Restores the additions filter even when the dialog never calls Close; Close returns at once if
// no filter is set.
TRaumDetails::~TRaumDetails() { Close(); }

std::vector<TRaumDetails::TComboItem> TRaumDetails::BerechnungItems()
{
  // The list order (2, 1, 0, -1) is not the value order, so a combo must map by value, not by
  // index.
  return {{2, Tr("Automatische Richtleistung")},
          {1, Tr("Richtleistung")},
          {0, Tr("Zeit pro Ausführung")},
          {-1, Tr("Nicht berechnen")}};
}

std::vector<TRaumDetails::TComboItem> TRaumDetails::BodenbelagItems() const
{
  return ListItems(FQuote.Bodenbelaege(), QStringLiteral("obtID"),
                   [](const TDataSet &D, TBookmark R) -> QString { return Cell(D, R, "obtBezeichnung"); });
}

std::vector<TRaumDetails::TComboItem> TRaumDetails::ReinigungsgruppeItems() const
{
  return ListItems(FQuote.Reinigungsgruppen(), QStringLiteral("orgID"), [](const TDataSet &D, TBookmark R) -> QString {
    return Cell(D, R, "orgNr") + QStringLiteral(" - ") + Cell(D, R, "orgBezeichnung");
  });
}

std::vector<TRaumDetails::TComboItem> TRaumDetails::DispoItems() const
{
  return ListItems(FQuote.Dispositionsplaene(), QStringLiteral("ObjektDispositionsplanID"),
                   [](const TDataSet &D, TBookmark R) -> QString {
                     return Cell(D, R, "Code") + QStringLiteral(" - ") + Cell(D, R, "Bezeichnung");
                   });
}

bool TRaumDetails::IsMengeKind(int ABerechnung)
{
  // Kinds 11, 20, 21 and 91 enter a quantity and kind 12 enters a price (IsBetragKind). Any other
  // kind has neither amount cell editable.
  return ABerechnung == 11 || ABerechnung == 20 || ABerechnung == 21 || ABerechnung == 91;
}

bool TRaumDetails::CellEditable(const QString &AFieldName, int ABerechnung)
{
  // Names compare case-insensitively. Kind 20 makes orzMenge editable and orzEinzelpreis not;
  // orzTotal, orzEinheit and all other columns are never editable.
  if (AFieldName.compare(QLatin1String("orzMenge"), Qt::CaseInsensitive) == 0)
    return IsMengeKind(ABerechnung);
  if (AFieldName.compare(QLatin1String("orzEinzelpreis"), Qt::CaseInsensitive) == 0)
    return IsBetragKind(ABerechnung);
  // What Save writes back besides the amount.
  return AFieldName.compare(QLatin1String("orzText"), Qt::CaseInsensitive) == 0 ||
         AFieldName.compare(QLatin1String("orzFkIntervall"), Qt::CaseInsensitive) == 0;
}

bool TRaumDetails::CellValueStyle(const QString &AFieldName, const QVariant &ABerechnung)
{
  // A row without a valid kind gets no style at all. orzFkIntervall is always styled, and the
  // amount cells only while they are editable.
  if (!ABerechnung.isValid())
    return false;
  if (AFieldName.compare(QLatin1String("orzFkIntervall"), Qt::CaseInsensitive) == 0)
    return true;
  const bool Amount = AFieldName.compare(QLatin1String("orzMenge"), Qt::CaseInsensitive) == 0 ||
                      AFieldName.compare(QLatin1String("orzEinzelpreis"), Qt::CaseInsensitive) == 0;
  return Amount && CellEditable(AFieldName, ABerechnung.toInt());
}

QString TRaumDetails::TypDisplayText(const QString &AText)
{
  // Case-sensitive: "Typ : Fenster" becomes "Fenster"; any other text is returned unchanged.
  const QString Prefix = QStringLiteral("Typ : ");
  return AText.startsWith(Prefix) ? AText.mid(Prefix.size()) : AText;
}

int TRaumDetails::NodeTreeID() const
{
  const TDataSet *N = Node();
  const TField *Id = N ? N->FindField(QStringLiteral("treeID")) : nullptr;
  // 0 when there is no node or no treeID field; Load then filters to additions with
  // orzFkArbeitsposition = 0.
  return Id ? Id->AsInteger() : 0;
}

QVariant TRaumDetails::NodeVertrag() const
{
  const TDataSet *N = Node();
  const TField *F = N ? N->FindField(QStringLiteral("FkObjektvertrag")) : nullptr;
  // The node's own contract wins; otherwise the quote's ObjektVertragID is used, and 0 there gives
  // Null.
  if (F && !F->IsNull())
    return F->Value();
  const int Id = FQuote.ObjektVertragID();
  return Id ? QVariant(Id) : QVariant();
}

QString TRaumDetails::BerechnungField() const
{
  const TDataSet *N = Node();
  const TField *Art = N ? N->FindField(QStringLiteral("FkAufwandBerechnungsart")) : nullptr;
  if (!Art || Art->IsNull())
    return QString();
  // Only kinds 0 and 1 have a field; kind 2, -1 and any other value leave the edit unbound.
  switch (Art->AsInteger()) {
  case 0: return QStringLiteral("AufwandMinutenBrutto");
  case 1: return QStringLiteral("RichtleistungFlaecheProStd");
  default: return QString();
  }
}

void TRaumDetails::Load()
{
  TDataSet *N = Node();
  TDataSet *Z = Zusatz();
  TDataSet *T = Typen();
  if (!N || !Z || !T)
    throw Exception(Tr("Es ist keine Kalkulation geöffnet."));
  try {
    const QString Name = N->FieldByName(QStringLiteral("Bezeichnung")).AsString();
    Caption = Name.isEmpty() ? Tr("Neu") : Name;
    const int Art = N->FieldByName(QStringLiteral("FkArt")).AsInteger();
    // FkArt 15 and 16 count as rooms. This decides BerechnungVisible and the text of disposition
    // item 0.
    IsRoom = Art == 15 || Art == 16;

    if (TField *F = N->FindField(QStringLiteral("AufwandMinutenBrutto"))) {
      const QString Min = Tr("min");
      // Positive, negative and zero sections, so 12.5 shows as "12.5 min" and 0 shows as "0 min".
      F->DisplayFormat = QStringLiteral("#,0.0\" %1\";-#,0.0\" %1\";0\" %1\"").arg(Min);
      F->EditFormat = QStringLiteral("0.0");
    }
    if (TField *F = N->FindField(QStringLiteral("RichtleistungFlaecheProStd"))) {
      F->DisplayFormat = QStringLiteral("#,0.0\" m²/h\";-#,0.0\" m²/h\";0\" m²/h\"");
      F->EditFormat = QStringLiteral("0.00");
    }

    DispositionItems.clear();
    const QString First = IsRoom ? Tr("Raumdisposition")
                                 : Tr("Standard") + QStringLiteral(": 1x/") + Tr("Jahr");
    // Value 0 stands for no plan: "(Raumdisposition)" for a room, "(Standard: 1x/Jahr)" otherwise.
    DispositionItems.push_back({0, QStringLiteral("(") + First + QStringLiteral(")")});
    // Without a data module only item 0 is offered; otherwise the plans of the quote's contract
    // follow, ordered by Code.
    if (TbfwDataModule *Data = FQuote.DataModule()) {
      auto Plans = Data->CreateQuery(
          QStringLiteral("SELECT * FROM tObjektDispositionsplan WHERE FkObjektVertrag = ? ORDER BY Code"),
          QVariantList{FQuote.ObjektVertragID()});
      for (Plans->First(); !Plans->Eof(); Plans->Next())
        DispositionItems.push_back({Plans->FieldByName(QStringLiteral("ObjektDispositionsplanID")).Value(),
                                    Plans->FieldByName(QStringLiteral("Code")).AsString() + QStringLiteral(" - ") +
                                        Plans->FieldByName(QStringLiteral("Bezeichnung")).AsString()});
    }

    Z->CheckBrowseMode();
    // The old filter is saved only when no filter is active. A second Load without Close would
    // otherwise store the node filter as the old one, and Close would restore it.
    if (!FFiltered) {
      FOldFilter = Z->Filter();
      FOldFiltered = Z->Filtered();
    }
    // With treeID 42 the filter reads "orzFkArbeitsposition = 42".
    Z->SetFilter(QStringLiteral("orzFkArbeitsposition = %1").arg(NodeTreeID()));
    Z->SetFiltered(true);
    FFiltered = true;

    // The types: properties and grid types.
    Properties.clear();
    AddEntries.clear();
    TypItems.clear();
    // A type missing from this map no longer exists, and its additions are deleted below.
    QHash<int, bool> GridTypes; // orztID -> entered in the grid
    const int TId = T->FieldByName(QStringLiteral("orztID")).Index();
    const TField &TErf = T->FieldByName(QStringLiteral("orztErfassung"));
    const TField &TName = T->FieldByName(QStringLiteral("orztBezeichnung"));
    const TField &TKind = T->FieldByName(QStringLiteral("orztBerechnung"));
    const TField &ZTyp = Z->FieldByName(QStringLiteral("orzFkTyp"));
    const TField &ZRec = Z->FieldByName(QStringLiteral("GridRecId"));
    for (TBookmark Row : T->VisibleRecords()) {
      const int Id = int(T->RecordInt(Row, TId));
      const QString Name = T->RecordString(Row, TName.Index());
      // A type is a property type only when orztErfassung is 1; Null or any other value makes it a
      // grid type.
      const bool Property = !T->RecordIsNull(Row, TErf.Index()) && T->RecordInt(Row, TErf.Index()) == 1;
      GridTypes.insert(Id, !Property);
      if (Property) {
        TProperty P{Id, Name, int(T->RecordInt(Row, TKind.Index())), 0, QVariant()};
        // The first visible addition of the type supplies GridRecID and Value, and later ones are
        // ignored. For a kind that is neither quantity nor price, Value stays Null while GridRecID
        // is still set.
        for (TBookmark A : Z->VisibleRecords())
          if (Z->RecordInt(A, ZTyp.Index()) == Id && !Z->RecordIsNull(A, ZTyp.Index())) {
            P.GridRecID = int(Z->RecordInt(A, ZRec.Index()));
            const char *Field = IsBetragKind(P.Berechnung) ? "orzEinzelpreis"
                                : IsMengeKind(P.Berechnung) ? "orzMenge"
                                                            : nullptr;
            if (Field)
              P.Value = Z->RecordValue(A, Z->FieldByName(QLatin1String(Field)).Index());
            break;
          }
        Properties.push_back(P);
      } else {
        AddEntries.push_back({Id, Name + QLatin1Char(' ') + Tr("erfassen")});
        TypItems.push_back({Id, Name});
      }
    }
    EigenschaftenVisible = !Properties.empty();

    // The node's additions: those of vanished types go, grid ones are rows.
    qZusatz.EmptyTable();
    std::vector<TBookmark> Gone;
    for (TBookmark A : Z->VisibleRecords()) {
      const int Typ = int(Z->RecordInt(A, ZTyp.Index()));
      const auto It = GridTypes.constFind(Typ);
      // Additions of unknown types or with a Null type are deleted from the copy at Load, before
      // the user confirms. They are collected first and deleted by bookmark after the walk.
      if (It == GridTypes.cend() || Z->RecordIsNull(A, ZTyp.Index())) {
        Gone.push_back(A);
        continue;
      }
      // Additions of property types are shown in Properties, not in the grid.
      if (!It.value())
        continue;
      const QVariant Kind = T->Lookup(QStringLiteral("orztID"), Typ, QStringLiteral("orztBerechnung"));
      const QVariant Unit = T->Lookup(QStringLiteral("orztID"), Typ, QStringLiteral("orztEinheit"));
      const int K = Kind.toInt();
      QVariant Menge, Preis;
      // Only the amount field that fits the kind is copied; the other one stays Null in the grid
      // row.
      if (IsMengeKind(K))
        Menge = Z->RecordValue(A, Z->FieldByName(QStringLiteral("orzMenge")).Index());
      else if (IsBetragKind(K))
        Preis = Z->RecordValue(A, Z->FieldByName(QStringLiteral("orzEinzelpreis")).Index());
      qZusatz.Append();
      qZusatz.FieldByName(QStringLiteral("orztBerechnung")).SetValue(Kind);
      qZusatz.FieldByName(QStringLiteral("GridRecID")).SetValue(Z->RecordValue(A, ZRec.Index()));
      qZusatz.FieldByName(QStringLiteral("orzFkIntervall"))
          .SetValue(Z->RecordValue(A, Z->FieldByName(QStringLiteral("orzFkIntervall")).Index()));
      qZusatz.FieldByName(QStringLiteral("orzText"))
          .SetValue(Z->RecordValue(A, Z->FieldByName(QStringLiteral("orzText")).Index()));
      qZusatz.FieldByName(QStringLiteral("orzFkTyp")).SetAsInteger(Typ);
      qZusatz.FieldByName(QStringLiteral("orzMenge")).SetValue(Menge);
      qZusatz.FieldByName(QStringLiteral("orzEinzelpreis")).SetValue(Preis);
      qZusatz.FieldByName(QStringLiteral("orzEinheit")).SetValue(Unit);
      qZusatz.Post();
    }
    // A bookmark that cannot be reached is skipped.
    for (TBookmark A : Gone)
      if (Z->GotoBookmark(A))
        Z->Delete();

    BerechnungVisible = IsRoom;
    RaumzusaetzeVisible = !AddEntries.empty();
    qZusatz.First();
  } catch (...) {
    Close();
    throw;
  }
}

void TRaumDetails::Close()
{
  if (!FFiltered)
    return;
  // Cleared first so that a failing restore does not make Close run again.
  FFiltered = false;
  if (TDataSet *Z = Zusatz()) {
    try {
      Z->SetFiltered(FOldFiltered);
      Z->SetFilter(FOldFilter);
    } catch (const Exception &) {
      // If the old filter cannot be restored, filtering is switched off, so the copy is not left
      // showing only this node.
      Z->SetFiltered(false);
    }
  }
}

bool TRaumDetails::Add(int ATypID)
{
  TDataSet *T = Typen();
  // Locate moves Typen's cursor to the type, and the defaults below are read from that row.
  if (!T || !T->Locate(QStringLiteral("orztID"), ATypID))
    return false;
  const int K = T->FieldByName(QStringLiteral("orztBerechnung")).AsInteger();
  qZusatz.Append();
  qZusatz.FieldByName(QStringLiteral("orzFkTyp")).SetAsInteger(ATypID);
  if (IsMengeKind(K))
    qZusatz.FieldByName(QStringLiteral("orzMenge")).SetValue(T->FieldByName(QStringLiteral("orztMenge")).Value());
  else if (IsBetragKind(K))
    qZusatz.FieldByName(QStringLiteral("orzEinzelpreis"))
        .SetValue(T->FieldByName(QStringLiteral("orztEinzelpreis")).Value());
  qZusatz.FieldByName(QStringLiteral("orzTotal")).SetValue(T->FieldByName(QStringLiteral("orztTotal")).Value());
  qZusatz.FieldByName(QStringLiteral("orztBerechnung")).SetValue(T->FieldByName(QStringLiteral("orztBerechnung")).Value());
  qZusatz.FieldByName(QStringLiteral("orzFkIntervall"))
      .SetValue(T->FieldByName(QStringLiteral("orztFkIntervall")).Value());
  qZusatz.FieldByName(QStringLiteral("orzText")).SetValue(T->FieldByName(QStringLiteral("orztBezeichnung")).Value());
  qZusatz.FieldByName(QStringLiteral("orzEinheit")).SetValue(T->FieldByName(QStringLiteral("orztEinheit")).Value());
  // GridRecID 0 marks the row as unstored, so Save appends a new addition for it.
  qZusatz.FieldByName(QStringLiteral("GridRecID")).SetAsInteger(0);
  qZusatz.Post();
  return true;
}

bool TRaumDetails::Remove()
{
  if (qZusatz.IsEmpty())
    return false;
  // Only the grid row goes; Save deletes the stored addition because its GridRecID is no longer in
  // the grid.
  qZusatz.Delete();
  return true;
}

void TRaumDetails::AppendAddition(int ATypID)
{
  // Leaves the copy in insert state; the caller writes the amount and posts. Save checks Zusatz
  // before any call reaches here.
  TDataSet &Z = *Zusatz();
  Z.Append();
  Z.FieldByName(QStringLiteral("orzFkArbeitsposition")).SetAsInteger(NodeTreeID());
  Z.FieldByName(QStringLiteral("orzFkTyp")).SetAsInteger(ATypID);
  // The new-row defaults may not know the contract; the column is required.
  TField &Vertrag = Z.FieldByName(QStringLiteral("orzFkObjektVertrag"));
  if (Vertrag.IsNull())
    Vertrag.SetValue(NodeVertrag());
}

void TRaumDetails::WriteAmount(TDataSet &AAddition, int ABerechnung, const QVariant &AValue) const
{
  // Kind 12 keeps only the price; every other kind keeps only the quantity. Kind 20 with value 3.0
  // gives orzMenge 3.0 and orzEinzelpreis Null.
  if (IsBetragKind(ABerechnung)) {
    AAddition.FieldByName(QStringLiteral("orzMenge")).Clear();
    AAddition.FieldByName(QStringLiteral("orzEinzelpreis")).SetValue(AValue);
  } else {
    AAddition.FieldByName(QStringLiteral("orzMenge")).SetValue(AValue);
    AAddition.FieldByName(QStringLiteral("orzEinzelpreis")).Clear();
  }
}

QString TRaumDetails::PropertyError(int ABerechnung, const QVariant &AValue)
{
  // Every kind other than 12 is checked against the orzMenge limits.
  return EingabeFehler(etRaumZusatz, IsBetragKind(ABerechnung) ? QStringLiteral("orzEinzelpreis")
                                                                : QStringLiteral("orzMenge"),
                       AValue);
}

bool TRaumDetails::SaveProperties()
{
  TDataSet &Z = *Zusatz();
  TDataSet &T = *Typen();
  for (TProperty &P : Properties) {
    // Stops at the first property whose type is gone; properties handled before it are already
    // written.
    if (!T.Locate(QStringLiteral("orztID"), P.TypID)) {
      OnWarning(Tr("Die Eigenschaft '%1' kann nicht gespeichert werden, weil ihr Typ nicht mehr besteht.")
                    .arg(P.Caption));
      return false;
    }
    // Locate also moves the copy's cursor, so Delete and Edit below act on that addition.
    const bool Found = P.GridRecID != 0 && Z.Locate(QStringLiteral("GridRecId"), P.GridRecID);
    // A Null value or one that is only blanks, such as " ", counts as empty. It deletes the stored
    // addition, and the property becomes unstored.
    const bool Empty = !P.Value.isValid() || P.Value.toString().trimmed().isEmpty();
    if (Empty) {
      if (Found)
        Z.Delete();
      P.GridRecID = 0;
      continue;
    }
    if (Found)
      Z.Edit();
    else
      AppendAddition(P.TypID);
    WriteAmount(Z, P.Berechnung, P.Value);
    Z.Post();
    // A second OK edits this addition instead of appending another.
    P.GridRecID = Z.FieldByName(QStringLiteral("GridRecId")).AsInteger();
  }
  return true;
}

bool TRaumDetails::Save()
{
  TDataSet *N = Node();
  TDataSet *Z = Zusatz();
  TDataSet *T = Typen();
  if (!N || !Z || !T)
    return false;
  // Leaves edit mode on the grid, so a cell still being edited is in the row before the rows are
  // read.
  qZusatz.CheckBrowseMode();
  // The result is kept until the end, so the grid rows are written even when a property failed.
  const bool PropertiesSaved = SaveProperties();

  // Grid additions removed from the grid.
  QSet<int> Kept;
  const int QRec = qZusatz.FieldByName(QStringLiteral("GridRecID")).Index();
  // New rows add 0, and the stored keys still shown mark the additions to keep.
  for (TBookmark Row : qZusatz.AllRecords())
    Kept.insert(int(qZusatz.RecordInt(Row, QRec)));
  const int ZTyp = Z->FieldByName(QStringLiteral("orzFkTyp")).Index();
  const int ZRec = Z->FieldByName(QStringLiteral("GridRecId")).Index();
  std::vector<TBookmark> Gone;
  for (TBookmark A : Z->VisibleRecords()) {
    const QVariant Erfassung =
        T->Lookup(QStringLiteral("orztID"), int(Z->RecordInt(A, ZTyp)), QStringLiteral("orztErfassung"));
    // Only additions of existing grid types are checked; property additions and those of unknown
    // types are left alone here.
    const bool GridType = T->Lookup(QStringLiteral("orztID"), int(Z->RecordInt(A, ZTyp)), QStringLiteral("orztID"))
                              .isValid() &&
                          (!Erfassung.isValid() || Erfassung.toInt() != 1);
    if (GridType && !Kept.contains(int(Z->RecordInt(A, ZRec))))
      Gone.push_back(A);
  }
  for (TBookmark A : Gone)
    if (Z->GotoBookmark(A))
      Z->Delete();

  // Every grid row into the copy.
  for (TBookmark Row : qZusatz.AllRecords()) {
    qZusatz.GotoBookmark(Row);
    const int Rec = qZusatz.FieldByName(QStringLiteral("GridRecID")).AsInteger();
    const int Kind = qZusatz.FieldByName(QStringLiteral("orztBerechnung")).AsInteger();
    // A row with key 0, or whose addition is no longer found, is appended with the node's treeID
    // and contract.
    if (Rec != 0 && Z->Locate(QStringLiteral("GridRecId"), Rec))
      Z->Edit();
    else
      AppendAddition(qZusatz.FieldByName(QStringLiteral("orzFkTyp")).AsInteger());
    Z->FieldByName(QStringLiteral("orzText")).SetValue(qZusatz.FieldByName(QStringLiteral("orzText")).Value());
    if (IsMengeKind(Kind))
      Z->FieldByName(QStringLiteral("orzMenge")).SetValue(qZusatz.FieldByName(QStringLiteral("orzMenge")).Value());
    else if (IsBetragKind(Kind))
      Z->FieldByName(QStringLiteral("orzEinzelpreis"))
          .SetValue(qZusatz.FieldByName(QStringLiteral("orzEinzelpreis")).Value());
    Z->FieldByName(QStringLiteral("orzFkIntervall"))
        .SetAsInteger(qZusatz.FieldByName(QStringLiteral("orzFkIntervall")).AsInteger());
    Z->Post();
    const int NewRec = Z->FieldByName(QStringLiteral("GridRecId")).AsInteger();
    // Differs only for appended rows, whose key the copy gives on Post.
    if (NewRec != Rec) {
      // A second OK edits this addition instead of appending another.
      qZusatz.Edit();
      qZusatz.FieldByName(QStringLiteral("GridRecID")).SetAsInteger(NewRec);
      qZusatz.Post();
    }
  }

  // After a property failure the rows are written, but the node is left untouched.
  if (!PropertiesSaved)
    return false;
  // Bit 1 when the node has any addition, bit 4 when Text or OffertText is not blank. Additions
  // plus Text "x" give 5, and only OffertText gives 4.
  int Details = Z->IsEmpty() ? 0 : 1;
  for (const char *Field : {"Text", "OffertText"})
    if (const TField *F = N->FindField(QLatin1String(Field)); F && !Trim(F->AsString()).isEmpty())
      Details |= 4;
  // Only a browsing node is put into edit; one already in edit or insert stays there for the
  // dialog's post.
  if (N->State() == dsBrowse)
    N->Edit();
  N->FieldByName(QStringLiteral("HatDetails")).SetAsInteger(Details);
  return true;
}
