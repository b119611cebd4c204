#pragma once
// "Daten exportieren": the open quote as an .xlsx workbook, one sheet each
// for the room book, the cleaning groups, the service list
// (activities x cleaning groups), the activities, the deployment plans and
// the floor coverings, read from the database by the contract's key.
//
//   TOfferteExport E(*Session.DataModule(), ObjektVertragID);
//   E.SetFileName("/home/u/Documents/Kalkulation 240501-10.xlsx");
//   E.SetOnProgress([&](const TbfwProgressInfo &I) { Controller.HandleProgress(I); });
//   if (!E.Execute(oefExcel, 0)) ShowError(E.LastErrorMsg());
//
// All or nothing: the workbook is written to a temporary file beside the
// target and renamed over it only when it is complete, so a failure leaves
// the target as it was. Formats are made once per combination, rows and
// columns of the service list are found through hash maps, so
// large room books stay linear.
#include "framework/ubfwProgress.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <memory>
#include <vector>

class TbfwDataModule;
class TDataSet;
class TField;
struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

enum TOfferteExportFormat { oefExcel };
enum TOfferteExportOption { oeoFormat };
// A set of TOfferteExportOption bits; passed and stored, not evaluated.
using TOfferteExportOptions = int;

enum TOfferteExportItem {
  eiStammdaten,
  eiRaumbuch,
  eiReinigungsgruppen,
  eiLeistungsverzeichnis,
  eiTaetigkeiten,
  eiDispo,
  eiBodenbelaege
};
// A set of TOfferteExportItem bits (1 << item).
using TOfferteExportItems = int;
constexpr TOfferteExportItems OfferteExportItem(TOfferteExportItem AItem) { return 1 << int(AItem); }
// Every item but eiStammdaten, which writes no sheet.
constexpr TOfferteExportItems OfferteExportDefaultItems = 0x7E;

enum TOfferteExportAlignment { taLeftJustify, taRightJustify, taCenter };

// One column of a sheet: the field it shows (none: the sheet fills it),
// its header, its number format in the file's syntax and its alignment.
class TOfferteExportField
{
public:
  TField *FField = nullptr;
  QString FName;
  QString FFormat;
  TOfferteExportAlignment FAlignment = taLeftJustify;
};

class TOfferteExportFields
{
public:
  TOfferteExportField &AddField(TField *AField, const QString &AName, const QString &AFormat = QString(),
                                TOfferteExportAlignment AAlignment = taLeftJustify);
  int Count() const { return int(FItems.size()); }
  TOfferteExportField &Items(int AIndex) { return FItems.at(size_t(AIndex)); }

private:
  std::vector<TOfferteExportField> FItems;
};

class TOfferteExport
{
public:
  // Number formats of the area and guideline columns.
  static const QString FormatFlaeche;
  static const QString FormatRichtleistung;

  // AData must outlive the exporter.
  TOfferteExport(TbfwDataModule &AData, int AObjektVertragID);
  ~TOfferteExport();

  // The workbook to write; set by the caller before Execute.
  QString FileName() const { return FFileName; }
  void SetFileName(const QString &AFileName) { FFileName = AFileName; }
  TOfferteExportItems ExportItems() const { return FExportItems; }
  void SetExportItems(TOfferteExportItems AItems) { FExportItems = AItems; }
  void SetOnProgress(TbfwProgressEvent AEvent) { FOnProgress = std::move(AEvent); }

  // True when the workbook was written completely; otherwise LastErrorMsg
  // says why and the target is unchanged.
  bool Execute(TOfferteExportFormat AFormat, TOfferteExportOptions AOptions);
  QString LastErrorMsg() const { return FLastErrorMsg; }
  TOfferteExportFormat Format() const { return FFormat; }
  TOfferteExportOptions Options() const { return FOptions; }
  // Sheets written by the last Execute.
  int SheetCount() const { return FSheetCount; }

  // A sheet name Excel accepts: without ":", "&" and what Excel refuses
  // ("[]*?/\"), at most 31 characters.
  static QString ValidSheetName(const QString &AName);

private:
  void Export();
  void NewSheet(const QString &AName);
  void FinishSheet();
  void CloseQueries();
  std::unique_ptr<TDataSet> Query(const QString &ASQL);
  // Cell helpers: rows and columns from 0.
  void WriteString(int ARow, int ACol, const QString &AText, TOfferteExportAlignment AAlign = taLeftJustify,
                   int ARotation = 0);
  void WriteNumber(int ARow, int ACol, double AValue, const QString &AFormat, TOfferteExportAlignment AAlign);
  void WriteField(int ARow, int ACol, const TOfferteExportField &AColumn);
  void SetBoldRow(int ARow);
  void WriteHeader(int ARow, TOfferteExportFields &AFields);
  void WriteRow(int ARow, TOfferteExportFields &AFields);
  lxw_format *CellFormat(bool ABold, TOfferteExportAlignment AAlign, const QString &ANumFormat, int ARotation,
                         double ASize = 8);
  void Measure(int ACol, int AChars);
  void Check(int AError);

  void ExportRaumbuch();
  void ExportReinigungsgruppen();
  void ExportLeistungsverzeichnis();
  void ExportTaetigkeiten();
  void ExportDispo();
  void ExportBodenbelaege();

  TbfwDataModule &FData;
  int FObjektVertragID;
  QString FFileName;
  std::unique_ptr<TDataSet> FVertrag;
  lxw_workbook *FExcelWorkbook = nullptr;
  lxw_worksheet *FExcelSheet = nullptr;
  QString FSheetName;
  TOfferteExportItems FExportItems = OfferteExportDefaultItems;
  std::unique_ptr<TDataSet> FTempDataset, FTempDataset2, FTempDataset3;
  TOfferteExportFormat FFormat = oefExcel;
  TOfferteExportOptions FOptions = 0;
  std::unique_ptr<TbfwProgressCaller> FProgress;
  TbfwProgressEvent FOnProgress;
  int FSheetCount = 0;
  bool FShiftPressed = false;
  QString FLastErrorMsg;

  QHash<QPair<int, QString>, lxw_format *> FFormats;
  QSet<int> FBoldRows;
  std::vector<int> FWidths; // longest shown text per column, in characters
  std::vector<QByteArray> FSheetNames;
};
