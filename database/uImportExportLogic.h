#pragma once
// What the database import and export dialog does, without windows: which
// data items its content list keeps, the list of chosen calculations and the
// copy run, one TCopyCalculation (own transaction) per checked entry.
//
//   TImportExportLogic L;
//   L.AddItem({12, "Bahnhofstrasse 1, 8001 Zürich", "240501-10"});
//   auto R = L.Copy(Open, Other, Progress);   // export: open into other
//   if (R.Rc != 0) ... R.Message, R.Details
#include "database/uCopyCalculation.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "framework/ubfwConnectionString.h"

class TbfwDataModule;

enum TDlgImportExportMode { iemExport, iemImport };

// The content list in its order; the first item is always copied.
enum TImportExportContent {
  iecStammdaten,
  iecRaumbuch,
  iecReinigungsgruppen,
  iecLeistungsverzeichnis,
  iecDispoplaene,
  iecBodenbelaege,
  iecKunde
};
using TImportExportContents = QSet<TImportExportContent>;

struct TImportExportItem
{
  int ObjektVertragID = 0;
  QString Caption;
  QString ObjektVertragNr;
  bool Checked = true;
};

struct TImportExportResult
{
  // 0 every checked entry copied; -1 a copy failed (Message, Details).
  int Rc = 0;
  int Copied = 0;
  QString Message;
  QString Details;
};

class TImportExportLogic
{
public:
  // (position, maximum, text)
  using TProgress = std::function<void(int, int, const QString &)>;

  static QStringList ContentCaptions();
  static TImportExportContents AllContents();
  // Sets data items and options of ACopy for the checked content.
  static void ApplyContent(TCopyCalculation &ACopy, const TImportExportContents &AContent);
  static QString OpenFailedText(const QString &ALabel);
  static QString ConfirmText(TDlgImportExportMode AMode);
  static QString GroupCaption(TDlgImportExportMode AMode);
  static QString ActionCaption(TDlgImportExportMode AMode);

  // The data module serving AProvider: 1 and 2 SQL Server, 0, 3 and 5 a
  // local file; null for any other (4, the engine's in-memory database).
  static std::unique_ptr<TbfwDataModule> CreateDataModule(TbfwConnectionStringProvider AProvider);

  // Makes and connects the other database's module from AConnectionString
  // ("autodbupdate" added) with the open module's structure and security
  // handler. Null with AMessage (ALabel named) and ADetails when it cannot
  // be opened.
  static std::unique_ptr<TbfwDataModule> OpenOther(const QString &AConnectionString, TbfwDataModule &AOpen,
                                                   const QString &ALabel, QString &AMessage, QString &ADetails);

  QList<TImportExportItem> Items;
  TImportExportContents Content = AllContents();

  // Adds AItem unless its contract is listed; either way the entry is
  // checked. Returns its index.
  int AddItem(const TImportExportItem &AItem);
  void RemoveItem(int AIndex);
  bool CanCopy() const { return !Items.isEmpty(); }

  // Copies every checked entry from ASource into ADestination in list order,
  // each in its own transaction. A failure stops later copies (they only
  // advance the progress); entries copied are unchecked so that running
  // again does not copy them twice.
  TImportExportResult Copy(TbfwDataModule &ASource, TbfwDataModule &ADestination, const TProgress &AProgress = {});
};
