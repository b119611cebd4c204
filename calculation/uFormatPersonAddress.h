#pragma once
// A person's address and salutations from the templates in the database:
// the person row's address format (tAdressFormat.Format, lines with
// placeholders) and salutation (tAnrede.AnredeAdresse, AnredeBrief).
//
//   auto Q = Data.CreateQuery(PersonAddressSQL(ID));   // person joined with both
//   QString Text;
//   FormatPersonAddress(4, *Q, &Data, Text);             // lines joined by CR LF
//
// Template syntax: "<<Field>>" is the value of that field of the row (an
// unknown name gives nothing); "<Anrede>" the address salutation;
// "<Mitarbeiter>" the staff line, where a contact person's name goes when
// the contact is printed with its company's address; any other "<token>" is
// removed. Blank lines are dropped.
//
// Modes: 0 lines joined by ", "; 1 comma text (with the company address);
// 2 lines each ended by CR, the last one without (with the company
// address); 3 joined by LF; 4 joined by CR LF (with the company address);
// 5 the letter salutation; 6 the address salutation; 99 (internal) comma
// text of the own lines with the staff marker kept. Any other mode: the own
// lines as comma text.
#include <QString>

class TbfwDataModule;
class TDataSet;
class TStringList;

// The marker the staff line becomes until it is filled or dropped.
QString PersonAddressStaffMarker();

// The row FormatPersonAddress reads: person APersonID with its address
// format and salutation.
QString PersonAddressSQL(int APersonID);

// Replaces the first placeholder of level 1 ("<<Field>>") or level 2
// ("<token>") at or after AFrom in AText and returns where the scan goes on
// (after the inserted text); -1 when there is none. AStrict inserts
// "!Unbekanntes Feld!" for an unknown field name.
int ReplaceFieldPlaceholders(QString &AText, const TDataSet &ADataset, int ALevel, int AFrom = 0,
                             bool AStrict = false);
// Every level-1 placeholder of AText, left to right; text a field brought
// in is not scanned again, so a value that looks like a placeholder stays.
QString ReplaceAllFieldPlaceholders(const QString &AText, const TDataSet &ADataset, bool AStrict = false);
// Both levels over every line, then blank lines dropped and the others trimmed.
void ResolveTemplateLines(TStringList &ALines, const TDataSet &ADataset);

// Never raises: a missing field or a database error ends it, leaving what
// AText held by then (usually empty).
void FormatPersonAddress(unsigned AMode, const TDataSet &ADataset, TbfwDataModule *AData, QString &AText);
