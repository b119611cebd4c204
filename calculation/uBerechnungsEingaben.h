#pragma once
// What the calculations read: every table column whose value goes into a
// figure of "Berechnen". Each calculator declares its own columns and reads
// a column only through its declaration (Feld raises for one it lacks), so
// the declaration cannot fall behind the code; KalkulationsEingaben joins
// the declarations of the room-book and the scheme calculator. The open
// quote marks its figures out of date from this list, and the tests take
// their cases from it.
//
//   const TBerechnungsEingaben &E = KalkulationsEingaben();
//   if (E.Zahl(QStringLiteral("tObjektVertrag"), QStringLiteral("StundensatzBasis"))) ...
//   TEingabenWaechter W(Plans, QStringLiteral("tObjektDispositionsplan"), [&] { MarkOutOfDate(); });
//   if (AendertBerechnung(E, QStringLiteral("tObjektVertrag"), Contract)) ...   // its pending edit
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <vector>

class TDataSet;
class TField;

// The tables the calculations read.
inline constexpr char KTabelleRaumbuch[] = "tArbeitsposition";
inline constexpr char KTabelleVertrag[] = "tObjektVertrag";
inline constexpr char KTabelleDispo[] = "tObjektDispositionsplan";
inline constexpr char KTabelleBelag[] = "tObjektVertragBodenbelag";
inline constexpr char KTabelleGruppe[] = "tObjektVertragReinigungsgruppe";
inline constexpr char KTabelleZusatz[] = "tObjektVertragRaumZusatz";
inline constexpr char KTabelleZusatzTyp[] = "tObjektVertragRaumZusatzTyp";
inline constexpr char KTabelleFaktor[] = "tArbeitspositionFaktor";
inline constexpr char KTabelleSchema[] = "tObjektVertragBerechnungsschema";
inline constexpr char KTabelleSchemaPos[] = "tObjektVertragBerechnungsschemaPos";

// Why a calculation reads a column.
enum TEingabeArt {
  eaZahl,       // its value goes into a figure
  eaSchluessel, // it names a row (a key, a tree link): the program sets it, no user edits it
  eaText,       // only for a message or a line of description: a new text moves no figure
  eaErgebnis,   // a result of the room-book calculation, read back by it or by the scheme
};

struct TBerechnungsEingabe
{
  QString Tabelle;
  QString Feld;
  TEingabeArt Art;
};

class TBerechnungsEingaben
{
public:
  // Declares columns of a table (a table may be declared in several calls).
  TBerechnungsEingaben &Add(const char *ATabelle, TEingabeArt AArt, std::initializer_list<const char *> AFelder);
  // Takes over every declaration of AOther.
  TBerechnungsEingaben &Add(const TBerechnungsEingaben &AOther);
  // The calculation finds the rows of ATabelle by their key: a new row moves
  // nothing until a row that is read refers to it, and a row that goes
  // takes its references along (which move the figures where there were
  // any). The rows of every other table count each.
  TBerechnungsEingaben &Nachschlagen(const char *ATabelle);

  const std::vector<TBerechnungsEingabe> &Items() const { return FItems; }
  // Tables and columns are compared without regard to case.
  const TBerechnungsEingabe *Find(const QString &ATabelle, const QString &AFeld) const;
  // The column's name as a calculator reads it; raises when it is not
  // declared, so that no calculator reads what the list does not name.
  QString Feld(const char *ATabelle, const char *AFeld) const;
  // A column whose value goes into a figure.
  bool Zahl(const QString &ATabelle, const QString &AFeld) const;
  bool HatZahlen(const QString &ATabelle) const;
  bool Nachgeschlagen(const QString &ATabelle) const;
  // The tables, in the order of their first declaration.
  QStringList Tabellen() const;

private:
  static QString Key(const QString &ATabelle, const QString &AFeld);
  std::vector<TBerechnungsEingabe> FItems;
  QHash<QString, int> FIndex; // Key -> FItems
  QSet<QString> FZahlTabellen;
  QSet<QString> FNachschlagen;
};

// What "Berechnen" reads: the room-book calculator's and the scheme
// calculator's declarations.
const TBerechnungsEingaben &KalkulationsEingaben();

// Whether a value as a calculation reads it is the same: Null reads as 0
// or as an empty text.
bool GleicheEingabe(const QVariant &A, const QVariant &B);

// Whether the pending edit of AField (its dataset in edit or insert state)
// moves a figure: a column with a figure whose value differs from the
// stored one; in a new row, a figure of a table whose rows count each.
bool AendertBerechnung(const TBerechnungsEingaben &AEingaben, const QString &ATabelle, const TField &AField);
// The same for every field of the dataset's pending edit.
bool AendertBerechnung(const TBerechnungsEingaben &AEingaben, const QString &ATabelle, const TDataSet &ADataset);

// Watches a dataset of one table of KalkulationsEingaben (whatever writes
// to it, with its controls on or off): AGeaendert is called before a post
// that moves a figure and after a stored row of a table whose rows count
// each was deleted. Only the fields a post sets are looked at, and nothing
// while AAktiv says no. The links go with the watcher.
//
// A figure may have been worked out from a row while it was being edited
// ("Berechnen" reads the pending values): Festhalten records that row's
// figure values, and until its edit ends changes are measured against them
// rather than against the stored ones, so a value put back to the stored
// one moves the figures; a cancel that takes back such values moves them
// as well (AGeaendert after the cancel).
class TEingabenWaechter
{
public:
  TEingabenWaechter(TDataSet &ADataset, const QString &ATabelle, std::function<void()> AGeaendert,
                    std::function<bool()> AAktiv = {});
  ~TEingabenWaechter();
  TEingabenWaechter(const TEingabenWaechter &) = delete;
  TEingabenWaechter &operator=(const TEingabenWaechter &) = delete;

  TDataSet &DataSet() const { return FDataSet; }
  const QString &Tabelle() const { return FTabelle; }

  // The figures were just worked out from the dataset as it is: a row being
  // edited is recorded (nothing else needs it, its stored values are read).
  void Festhalten();
  // Whether AField's value (its row being edited or inserted) differs from
  // the value the figures were worked out from.
  bool Aendert(const TField &AField);
  // Whether any figure of the row being edited or inserted differs so.
  bool ZeileWeichtAb();

  // What Festhalten recorded, to be put back when a failed save restores
  // the edit it ended.
  struct TStand
  {
    bool Gesetzt = false;
    bool Neu = false; // the row was being inserted
    std::vector<std::pair<int, QVariant>> Werte; // field index, value
  };
  const TStand &Stand() const { return FStand; }
  void SetStand(const TStand &AStand) { FStand = AStand; }

private:
  bool Aktiv() const { return !FAktiv || FAktiv(); }
  // Whether the dataset's field AIndex holds a figure; found once per
  // structure (an open may bring new fields).
  bool Zahl(int AIndex);
  // The value the figures read for field AIndex of the row being edited.
  const QVariant *Referenz(int AIndex) const;
  // Whether a figure field of the pending row differs from the recorded one.
  bool ZeileAendert() const;

  TDataSet &FDataSet;
  QString FTabelle;
  std::function<void()> FGeaendert;
  std::function<bool()> FAktiv;
  std::vector<char> FZahl; // by field index; empty until asked
  bool FStoredRowDeleted = false;
  TStand FStand;
  bool FCancelMoves = false;
  quint64 FPostLink = 0, FAfterPostLink = 0, FBeforeDeleteLink = 0, FAfterDeleteLink = 0, FOpenLink = 0,
          FBeforeCancelLink = 0, FAfterCancelLink = 0, FCloseLink = 0;
};
