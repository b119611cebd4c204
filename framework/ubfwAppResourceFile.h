#pragma once
// TbfwAppResourceFile: texts and files that ship beside the program without
// being compiled into it (quick-help texts, templates of the firm and the
// manufacturer, e-commerce data, offline templates), kept in one SQLite file
// named like the program with the extension "qres" and its table tResource.
//
//   TbfwAppResourceFile Res(TbfwAppResourceFile::GetStandardFilename(), false, true);
//   if (Res.Active() && Res.LocateItem(QUuid("{C97F7FA8-B857-4BC0-B557-6884DE418814}")))
//     view->setHtml(QString::fromUtf8(Res.DataRichText()));
//
//   Res.SetCategoryFilter(5);   // offline templates only; 0 shows all
//   for (Res.Items().First(); !Res.Items().Eof(); Res.Items().Next()) ...
//
// Items holds every column but the three data columns, whose contents can be
// large: DataBlob, DataText and DataRichText read them for the current row
// when asked. A file that cannot be opened, or has no tResource, leaves
// Active false; there is no message and no exception.
#include "platform/sql/sqlQuery.h"
#include "platform/sql/sqlSQLite.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>
#include <memory>

struct TbfwAppResourceCategory
{
  int ID;
  QString Name;
};

// The password of the resource file; a setting with the program's default.
// The file is plain SQLite (the engine has no page encryption and nothing in
// the file is secret), so it is kept for files of an engine that has.
QString bfwAppResourcePassword();
void bfwSetAppResourcePassword(const QString &APassword);

class TbfwAppResourceFile
{
public:
  // Categories of tResource.resCategory.
  enum { rcQuickHelp = 1, rcTemplatesFirm = 2, rcTemplatesManufacturer = 3, rcECommerce = 4, rcOfflineTemplates = 5 };

  // Opens AFilename; when ACanCreate and the file does not exist, creates it
  // with tResource and both indexes first. AReadOnly opens without writing
  // and never creates.
  TbfwAppResourceFile(const QString &AFilename, bool ACanCreate, bool AReadOnly);
  ~TbfwAppResourceFile();
  TbfwAppResourceFile(const TbfwAppResourceFile &) = delete;
  TbfwAppResourceFile &operator=(const TbfwAppResourceFile &) = delete;

  // The program's folder and name with the extension "qres".
  static QString GetStandardFilename();
  // The script that makes tResource and its indexes.
  static QString TableScript();

  const QList<TbfwAppResourceCategory> &Categories() const { return FCategories; }
  TSQLiteConnection &DB() { return FDB; }
  TSQLiteQuery &Items() { return *FItems; }
  QString Filename() const { return FFilename; }
  // Connected with tResource open.
  bool Active() const { return FActive; }

  int CategoryFilter() const { return FCategoryFilter; }
  // Shows only rows of that category (all for 0) and moves to the first.
  void SetCategoryFilter(int ACategory);

  // Moves to the row whose resGID is the GUID in registry form (upper
  // case, braces); a row stored otherwise is not found.
  bool LocateItem(const QUuid &AGID);
  // resGID of the current row; null without one.
  QUuid DataID() const;

  // The data columns of the current row: resDataFile, resDataText,
  // resDataRichText. Empty without a row or a value.
  QByteArray DataBlob();
  QString DataText();
  QByteArray DataRichText();

private:
  QVariant CurrentData(const char *AColumn);

  QString FFilename;
  QList<TbfwAppResourceCategory> FCategories;
  TSQLiteConnection FDB;
  std::unique_ptr<TSQLiteQuery> FItems;
  int FCategoryFilter = 0;
  bool FActive = false;
};
