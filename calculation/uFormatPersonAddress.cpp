/*
 * Builds a person's address block and salutations from templates stored with the person row.
 * ReplaceFieldPlaceholders makes one substitution and returns where the scan resumes; the helpers
 * for a whole text and for a list of lines call it until it returns -1. FormatPersonAddress
 * resolves both salutations and the name line. In company modes it formats the related company's
 * address with mode 99 and puts the contact's name where the staff marker sits, so it calls itself
 * once.
 */
#include "calculation/uFormatPersonAddress.h"

#include "database/ubfwDataModule.h"
#include "platform/data/dataSet.h"
#include "platform/rtl/rtlClasses.h"

namespace {

const QString kStaffMarker = QStringLiteral("@@MITARBEITER@@");

// The related person (the company of a contact), with its template.
QString CompanySQL(int AArt, int APersonID)
{
  // Selects the persons that tBeziehung links from APersonID with relation kind AArt; the caller
  // passes FkStandardAdresse as that kind.
  return QStringLiteral(
             "SELECT tPerson.PersonID, tPerson.Kurzname, tPerson.Name,     tPerson.Vorname, tPerson.Zusatz1, "
             "tPerson.Zusatz2,     tPerson.Adresse, tPerson.PLZOrt, tPerson.TelefonG,     tPerson.TelefonP, "
             "tPerson.Telefax, tPerson.Natel,     tPerson.InternetURL, tPerson.EMail, tPerson.Merkmale,     "
             "tPerson.FkStandardAdresse, tAnrede.FkGeschlecht,     tAnrede.PerDu, tAnrede.AnredeAdresse,     "
             "tAnrede.AnredeBrief, tAdressFormat.Format FROM tPerson     INNER JOIN tAdressFormat ON "
             "tAdressFormat.AdressformatID = tPerson.FkAdressformat     INNER JOIN tAnrede ON tPerson.FkAnrede = "
             "tAnrede.AnredeID     INNER JOIN tBeziehung ON tPerson.PersonID = tBeziehung.FkPerson2 WHERE "
             "tBeziehung.FkArt = %1 and tBeziehung.FkPerson1 = %2")
      .arg(AArt)
      .arg(APersonID);
}

} // namespace

QString PersonAddressStaffMarker() { return kStaffMarker; }

QString PersonAddressSQL(int APersonID)
{
  return QStringLiteral("SELECT * FROM tPerson INNER JOIN tAdressFormat ON tAdressFormat.AdressformatID = "
                        "tPerson.FkAdressformat INNER JOIN tAnrede ON tPerson.FkAnrede = tAnrede.AnredeID WHERE "
                        "PersonID = %1")
      .arg(APersonID);
}

int ReplaceFieldPlaceholders(QString &AText, const TDataSet &ADataset, int ALevel, int AFrom, bool AStrict)
{
  // Level 1 uses doubled brackets, any other level single ones. Example: "Herr <<Name>>" with Name
  // "Muster" becomes "Herr Muster", and the scan resumes after "Muster".
  const QString Open = ALevel == 1 ? QStringLiteral("<<") : QStringLiteral("<");
  const QString Close = ALevel == 1 ? QStringLiteral(">>") : QStringLiteral(">");
  const int i = int(AText.indexOf(Open, AFrom));
  if (i < 0)
    return -1;
  const int k = int(AText.indexOf(Close, i + Open.size()));
  if (k < 0) {
    // No end: only the first bracket goes, so the scan comes to an end.
    AText.remove(i, 1);
    return i;
  }
  const QString Inner = AText.mid(i + Open.size(), k - i - Open.size());
  // The whole placeholder, brackets included, is removed, and the replacement goes in at the same
  // position.
  AText.remove(i, k + Close.size() - i);
  QString Insert;
  if (ALevel == 1) {
    // The name is upper-cased before FindField; an unknown field inserts nothing unless AStrict.
    if (const TField *F = ADataset.FindField(Inner.toUpper()))
      Insert = F->AsString();
    else if (AStrict)
      Insert = QStringLiteral("!Unbekanntes Feld!");
  } else if (Inner.toUpper().trimmed() == QLatin1String("MITARBEITER")) {
    // "<Mitarbeiter>" is the only level-2 token that leaves something behind, the marker; every
    // other single-bracket token becomes empty.
    Insert = kStaffMarker;
  }
  AText.insert(i, Insert);
  // Resuming after the insert keeps a field value that contains brackets from being expanded.
  return i + int(Insert.size());
}

QString ReplaceAllFieldPlaceholders(const QString &AText, const TDataSet &ADataset, bool AStrict)
{
  QString Text = AText;
  // All the work is in the condition, which replaces one placeholder and advances Pos until -1
  // comes back.
  for (int Pos = 0; (Pos = ReplaceFieldPlaceholders(Text, ADataset, 1, Pos, AStrict)) >= 0;) {
  }
  return Text;
}

void ResolveTemplateLines(TStringList &ALines, const TDataSet &ADataset)
{
  // Runs backwards so that Delete does not shift the indices still to be visited.
  for (int i = ALines.Count() - 1; i >= 0; --i) {
    // Level 1 must come first; level 2 run first would take "<<Name>" as a token and leave a stray
    // ">".
    QString Line = ReplaceAllFieldPlaceholders(ALines[i], ADataset);
    for (int Pos = 0; (Pos = ReplaceFieldPlaceholders(Line, ADataset, 2, Pos)) >= 0;) {
    }
    Line = Line.trimmed();
    if (Line.isEmpty())
      ALines.Delete(i);
    else
      ALines.SetStrings(i, Line);
  }
}

void FormatPersonAddress(unsigned AMode, const TDataSet &ADataset, TbfwDataModule *AData, QString &AText)
{
  AText.clear();
  try {
    // Both salutations are resolved before the mode test, because modes 5 and 6 return one of them
    // and the address lines use the address salutation.
    const QString Brief = ReplaceAllFieldPlaceholders(ADataset.FieldByName(QStringLiteral("AnredeBrief")).AsString(), ADataset);
    const QString Anrede =
        ReplaceAllFieldPlaceholders(ADataset.FieldByName(QStringLiteral("AnredeAdresse")).AsString(), ADataset);
    if (AMode == 5) {
      AText = Brief;
      return;
    }
    if (AMode == 6) {
      AText = Anrede;
      return;
    }

    TStringList Lines;
    Lines.SetText(ADataset.FieldByName(QStringLiteral("Format")).AsString());
    QString NameLine, Salutation;
    for (int i = 0; i < Lines.Count(); ++i) {
      QString Line = Lines[i];
      // Matched in upper case, so "<anrede>" works too; 8 is the length of "<ANREDE>", and only
      // the first occurrence in a line is replaced.
      const int p = int(Line.toUpper().indexOf(QLatin1String("<ANREDE>")));
      if (p >= 0) {
        Line.replace(p, 8, Anrede);
        Lines.SetStrings(i, Line);
        Salutation = Anrede;
      }
      // Any line containing NAME in any case counts as the name line; when there are several, the
      // last one wins.
      if (Line.toUpper().contains(QLatin1String("NAME")))
        NameLine = ReplaceAllFieldPlaceholders(Line, ADataset);
    }
    if (!Salutation.trimmed().isEmpty())
      NameLine = Salutation.trimmed() + QLatin1Char(' ') + NameLine.trimmed();

    bool Resolved = false;
    const TField *Standard = ADataset.FindField(QStringLiteral("FkStandardAdresse"));
    // The company address is used only for modes 1, 2 and 4, with a data module, a name line and a
    // non-zero FkStandardAdresse. Exactly one related row must come back, otherwise the person's
    // own lines are used.
    if ((AMode == 1 || AMode == 2 || AMode == 4) && AData && !NameLine.isEmpty() && Standard &&
        Standard->AsInteger() != 0) {
      auto Company = AData->CreateQuery(
          CompanySQL(Standard->AsInteger(), ADataset.FieldByName(QStringLiteral("PersonID")).AsInteger()));
      if (Company && Company->Active() && Company->RecordCount() == 1) {
        QString CompanyText;
        // Mode 99 keeps the staff marker in the company's lines and returns them as comma text,
        // which SetCommaText splits into lines again.
        FormatPersonAddress(99, *Company, AData, CompanyText);
        Lines.SetCommaText(CompanyText);
        for (int i = 0; i < Lines.Count(); ++i) {
          QString Line = Lines[i];
          const int p = int(Line.toUpper().indexOf(kStaffMarker));
          if (p >= 0) {
            // The marker's line takes the contact's name line, so the contact appears inside the
            // company's address.
            Line.replace(p, int(kStaffMarker.size()), NameLine);
            Lines.SetStrings(i, Line);
          }
        }
        // A second pass over the lines against the company row; the name line put in above was
        // already resolved against the contact.
        ResolveTemplateLines(Lines, *Company);
        Resolved = true;
      }
    }
    if (!Resolved)
      ResolveTemplateLines(Lines, ADataset);
    // Outside mode 99 a marker that nothing filled is dropped together with its line.
    if (AMode != 99)
      for (int i = Lines.Count() - 1; i >= 0; --i)
        if (Lines[i].toUpper().contains(kStaffMarker))
          Lines.Delete(i);

    switch (AMode) {
    case 0:
      AText = Lines.Items().join(QStringLiteral(", "));
      break;
    case 2:
      AText = Lines.Items().join(QLatin1Char('\r'));
      break;
    case 3:
      AText = Lines.Items().join(QLatin1Char('\n'));
      break;
    case 4:
      AText = Lines.Items().join(QStringLiteral("\r\n"));
      break;
    default: // 1, 99 and unknown modes
      AText = Lines.CommaText();
      break;
    }
  } catch (...) {
    // Missing fields and database errors give what is there by now.
  }
}
