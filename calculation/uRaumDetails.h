#pragma once
// What the room dialog "TDlgRaumDetails" decides, without a window: which
// parts of one room-book node show, the lists of its combos, the room
// additions of the node as property fields (types entered as a property)
// and as rows of the grid qZusatz (all other types), and saving them back
// into the open quote's additions copy with the node's HatDetails.
//
//   TRaumDetails P(Quote);            // the room book stands at the node
//   P.Load();                         // filters the additions to the node
//   P.Properties[0].Value = 3.0;      // what the property edits hold
//   P.Add(TypID);                     // "Hinzufügen"
//   if (P.Save()) ... post the node   // false: a property type vanished
//   // the filter goes off when P goes (or with Close)
//
// Additions point to their node by treeID and are known by GridRecID, the
// row key of the additions copy.
#include "calculation/uOfferteDaten.h"
#include "platform/data/dataMemTable.h"

#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <vector>

class TRaumDetails
{
public:
  using TComboItem = TOfferteDaten::TComboItem;

  // The quote must outlive the presenter.
  explicit TRaumDetails(TOfferteDaten &AQuote);
  ~TRaumDetails();
  TRaumDetails(const TRaumDetails &) = delete;
  TRaumDetails &operator=(const TRaumDetails &) = delete;

  // --- what the form shows from its creation on
  struct TGrouping
  {
    bool Visible = false;
    QString Caption; // the grouping's name and ":"
    std::vector<TComboItem> Items;
  };
  std::array<TGrouping, kRaumbuchGruppierungCount> Groupings;
  bool GruppierungVisible = false;
  bool BetriebswochenVisible = false;
  std::vector<TComboItem> BetriebswochenItems;
  // "Berechnung": value and text in list order.
  static std::vector<TComboItem> BerechnungItems();
  // The lists of the lookup combos, each with an empty item for Null first.
  std::vector<TComboItem> BodenbelagItems() const;
  std::vector<TComboItem> ReinigungsgruppeItems() const;
  std::vector<TComboItem> DispoItems() const;

  // --- Load: the node's parts and additions
  // Raises what the datasets raise; the filter is off again then.
  void Load();
  TDataSet *Node() const { return FQuote.Raumdaten(); }
  QString Caption;
  bool IsRoom = false;
  bool BerechnungVisible = false; // and "Fläche", "Reinigungsgruppe", "Bodenbelag" enabled
  bool EigenschaftenVisible = false;
  bool RaumzusaetzeVisible = false;
  // The grid's "Disposition" values and "Typ" values.
  std::vector<TComboItem> DispositionItems;
  std::vector<TComboItem> TypItems;
  // "Hinzufügen": one entry per grid type.
  struct TAddEntry
  {
    int TypID = 0;
    QString Text;
  };
  std::vector<TAddEntry> AddEntries;
  // One numeric field per property type; Value is Null when empty.
  struct TProperty
  {
    int TypID = 0;
    QString Caption;
    int Berechnung = 0;
    int GridRecID = 0; // the stored addition shown, 0 for none
    QVariant Value;
  };
  std::vector<TProperty> Properties;
  // The grid's rows: ID, orzFkTyp, orzText, orzMenge, orzEinzelpreis,
  // orzTotal, orzFkIntervall, orztBerechnung, GridRecID, orzEinheit.
  TMemTable qZusatz;

  // --- the calculation field
  // The node field eBerechnung edits ("AufwandMinutenBrutto" for 0,
  // "RichtleistungFlaecheProStd" for 1); empty: unbound and disabled.
  QString BerechnungField() const;

  // --- grid rules
  // Kinds whose quantity is entered ("Menge"); kind 12 enters an amount.
  static bool IsMengeKind(int ABerechnung);
  static bool IsBetragKind(int ABerechnung) { return ABerechnung == 12; }
  // Whether the column of that field is editable in a row of kind
  // ABerechnung, and whether it shows in the style cxValue.
  static bool CellEditable(const QString &AFieldName, int ABerechnung);
  static bool CellValueStyle(const QString &AFieldName, const QVariant &ABerechnung);
  // A "Typ" display text without the group's "Typ : ".
  static QString TypDisplayText(const QString &AText);
  // Why a property field of that kind cannot hold AValue (empty: it can);
  // the grid's fields check their values themselves (InputCheck).
  static QString PropertyError(int ABerechnung, const QVariant &AValue);
  // UpdateTabImages: the grid has rows.
  bool HasZusatzRows() const { return !qZusatz.IsEmpty(); }

  // --- commands
  // Appends and posts a row for the type; false when it is unknown.
  bool Add(int ATypID);
  // Deletes the current row of qZusatz; false without rows.
  bool Remove();
  // Writes properties and rows into the additions copy and sets the node's
  // HatDetails (the node is left in edit for the dialog's post). False
  // when a property type vanished: the rows are written, the node is not.
  bool Save();
  // Switches the additions' filter off (again harmless).
  void Close();

  // Says that a property cannot be stored; the default shows a warning.
  std::function<void(const QString &AMessage)> OnWarning;

private:
  TDataSet *Zusatz() const { return FQuote.RaumZusatzCopy(); }
  TDataSet *Typen() const { return FQuote.RaumZusatzTypen(); }
  int NodeTreeID() const;
  QVariant NodeVertrag() const;
  // Appends an addition of the type to the node (Decision: the contract is
  // filled when the defaults left it empty).
  void AppendAddition(int ATypID);
  void WriteAmount(TDataSet &AAddition, int ABerechnung, const QVariant &AValue) const;
  bool SaveProperties();

  TOfferteDaten &FQuote;
  bool FFiltered = false;
  QString FOldFilter;
  bool FOldFiltered = false;
};
