/*
 * Supplies the fixed code lists of additional-work types with their translated texts, maps a
 * calculation kind to what the type dialog shows, builds the SQL for hourly rates and deployment
 * plans, sorts types into the page's two tabs, appends new type rows and saves the page's copy.
 * Each list function builds a fresh list on every call, so the texts follow the current
 * translation. SaveZusatzarbeiten is the only function that touches the open quote: it installs
 * the delete hook, writes inside one transaction and, on failure, cancels and reopens the type
 * dataset.
 */
#include "calculation/uZusatzarbeitTyp.h"

#include "calculation/uOfferteDaten.h"
#include "database/ubfwDataModule.h"
#include "platform/data/dataBCSyncDataset.h"

#include <QCoreApplication>

namespace {

// Every text here is looked up in the translation context of TDlgZusatzarbeitDefinition, not in
// one of this file's own.
QString tr(const char *AText) { return QCoreApplication::translate("TDlgZusatzarbeitDefinition", AText); }

// Joins two words that are already translated, so each word is translated on its own and the
// separator never is.
QString Joined(const QString &A, const char *ASeparator, const QString &B)
{
  return A + QLatin1String(ASeparator) + B;
}

} // namespace

QList<TZusatzarbeitCode> ZusatzarbeitTypen()
{
  return {{100, Joined(tr("Zusatzarbeit"), " ", tr("Reinigung"))},
          {110, Joined(tr("Zusatzarbeit"), " ", tr("Administration"))},
          {900, tr("Diverses")},
          {200, tr("Fenster")},
          {210, tr("Storen")},
          {220, tr("Lampen")},
          {230, tr("Vorhang")},
          {240, tr("Nasszellen")}};
}

QList<TZusatzarbeitCode> ZusatzarbeitBerechnungen()
{
  return {{20, tr("Anzahl * Zeit pro Ausführung (Minuten)")},
          {21, tr("Stunden")},
          {11, Joined(tr("Menge"), " * ", tr("Preis"))},
          {12, tr("Pauschalbetrag")},
          {91, tr("Menge")}};
}

QList<TZusatzarbeitCode> ZusatzarbeitErfassungen() { return {{1, tr("Raumeigenschaft")}, {3, tr("Raumzusatz")}}; }

QList<TZusatzarbeitCode> ZusatzarbeitStatus() { return {{1, tr("Aktiv")}, {0, tr("Inaktiv")}}; }

QList<TZusatzarbeitCode> ZusatzarbeitStufen()
{
  return {{0, QLatin1Char('(') + tr("keine") + QLatin1Char(')')},
          {1, Joined(tr("Aufwand"), " & ", tr("Betrag"))},
          {9, tr("Betrag")}};
}

QList<TZusatzarbeitCode> ZusatzarbeitDispositionen()
{
  return {{0, tr("Jährlich (Standard)")}, {-1, tr("Gemäss Raumbuch-Disposition")}, {-4, tr("Gemäss Raumdetails")}};
}

TZusatzarbeitArt ZusatzarbeitArt(const QVariant &ABerechnung)
{
  TZusatzarbeitArt A;
  // A missing kind becomes -1, which matches no case below: label "Preis", plain format, price
  // hidden, stage 0.
  const int Art = ABerechnung.isValid() ? ABerechnung.toInt() : -1;
  if (Art == 20) {
    A.PreisLabel = tr("Zeit pro Ausführung");
    // Kind 20 gives the format #,0.00 "Minuten"; the quotes keep the unit as literal text in the
    // format.
    A.DisplayFormat = QStringLiteral("#,0.00 \"") + tr("Minuten") + QLatin1Char('"');
  } else {
    A.PreisLabel = tr("Preis");
    A.DisplayFormat = QStringLiteral("#,0.00");
  }
  // Only quantity times price (11) and count times time (20) take a value in the price edit;
  // hours, lump sum and quantity do not.
  A.PreisSichtbar = Art == 11 || Art == 20;
  // Stage 9 (Betrag) for kinds 11 and 12, stage 1 (Aufwand & Betrag) for 20 and 21, and 0 (keine)
  // for any other kind, as listed in ZusatzarbeitStufen.
  if (Art == 11 || Art == 12)
    A.Standardstufe = 9;
  else if (Art == 20 || Art == 21)
    A.Standardstufe = 1;
  else
    A.Standardstufe = 0;
  return A;
}

QString ZusatzarbeitStundensatzSQL(int AObjektVertragID)
{
  // Both values go in through arg as integers, e.g. contract 42 gives "ovsFkObjektVertrag = 42 AND
  // ovsTyp = 100".
  return QStringLiteral("SELECT * FROM tObjektVertragStundensatz WHERE ovsFkObjektVertrag = %1 AND ovsTyp = %2 "
                        "ORDER BY ovsBezeichnung")
      .arg(AObjektVertragID)
      .arg(100);
}

QString ZusatzarbeitDispositionsplanSQL(int AObjektVertragID)
{
  return QStringLiteral("SELECT * FROM tObjektDispositionsplan WHERE FkObjektVertrag = %1 ORDER BY Code")
      .arg(AObjektVertragID);
}

bool ZusatzarbeitImTab(const QVariant &AErfassung, int ATab)
{
  // Null and any value other than 1 count as not a property, so such rows land on the Raumzusatz
  // tab.
  const bool Eigenschaft = AErfassung.isValid() && AErfassung.toInt() == 1;
  // Any tab value other than ztRaumeigenschaft is treated as Raumzusatz.
  return ATab == ztRaumeigenschaft ? Eigenschaft : !Eigenschaft;
}

void NeueZusatzarbeit(TDataSet &ADataset, int ATab, int AObjektVertragID)
{
  // The new row is left in insert state; nothing here posts it.
  ADataset.Append();
  ADataset.FieldByName(QStringLiteral("orztStatus")).SetAsInteger(1);
  ADataset.FieldByName(QStringLiteral("orztBerechnungsstufe")).SetAsInteger(0);
  // Erfassung 1 on the property tab and 3 otherwise, the two values ZusatzarbeitErfassungen
  // offers.
  ADataset.FieldByName(QStringLiteral("orztErfassung")).SetAsInteger(ATab == ztRaumeigenschaft ? 1 : 3);
  ADataset.FieldByName(QStringLiteral("orztFkObjektVertrag")).SetAsInteger(AObjektVertragID);
}

bool SaveZusatzarbeiten(TOfferteDaten &AOfferte, TBCSyncDataset &AZusatzarbeiten, QString &AError)
{
  AError.clear();
  TbfwDataModule *Data = AOfferte.DataModule();
  TDataSet *Typen = AOfferte.RaumZusatzTypen();
  // Without a data module or a type dataset there is nothing to write into, and that counts as
  // success.
  if (!Data || !Typen)
    return true;
  AOfferte.InstallRaumZusatzTypDeleteHook();
  // Checked before the write; it decides afterwards whether the quote's room additions are
  // reloaded.
  const bool Deletes = !AZusatzarbeiten.DeletedKeys().isEmpty();
  // The lambda itself always reports success, so a false result comes from RunInTransaction alone.
  const bool Ok = Data->RunInTransaction([&] {
    AZusatzarbeiten.SaveToDataset(*Typen);
    return true;
  });
  if (Ok) {
    // The deleted types' additions are gone from the file: the open quote
    // must not go on calculating (and storing) them.
    if (Deletes)
      AOfferte.ReloadRaumZusatz();
    return true;
  }
  // The module's own message is preferred; the fixed text is used only when that message is empty.
  AError = Data->LastErrorMsg();
  if (AError.isEmpty())
    AError = QCoreApplication::translate("TfraOptionsZusatzarbeiten", "Die Zusatzarbeiten konnten nicht gespeichert werden.");
  // A pending edit or insert is cancelled before Close, and Open reads the rows back; an error
  // here is appended to AError rather than thrown.
  try {
    if (Typen->State() == dsEdit || Typen->State() == dsInsert)
      Typen->Cancel();
    Typen->Close();
    Typen->Open();
  } catch (const Exception &E) {
    AError += QStringLiteral("\r\n") + E.Message();
  }
  return false;
}
