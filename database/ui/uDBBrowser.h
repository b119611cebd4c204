#pragma once
// Search and pick a row: TDBBrowser is what callers configure and run; it
// creates the dialog through the registered dialog class, so the program
// can put its own dialog in place. TBrowse is the dialog the program
// registers at start: a search edit over a read-only grid of an SQL result
// (SQL mode) or of an open dataset (dataset mode). OK returns the chosen
// row's first field and all its values.
//
//   RegisterBrowserDialog<TBrowse>();          // once, at start-up
//   TDBBrowser B;
//   B.Datamodule = &Data;                      // or B.Connection = &OdbcConnection
//   B.SQL = "SELECT PersonID, Name, PLZOrt FROM tPerson ORDER BY Name";
//   B.Columns = "Name;PLZOrt";
//   B.Caption = "Person suchen";
//   if (B.Execute()) ... B.ResultID ... B.ResultRecord.Values("PLZOrt") ...
//
// Without a registered dialog class Execute gives False and shows nothing.
// The search text reaches the statement only as a bound value; an SQL error
// is shown with the engine's message and the dialog stays open.
#include "database/uDBBrowserSQL.h"
#include "database/uLookupQuery.h"
#include "platform/rtl/rtlClasses.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <functional>
#include <memory>

class QItemSelectionModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
class TDataSet;
class TDataSetItemModel;
class TDataSource;
class TODBCConnection;
class TSIQueries;
class TbfwDataModule;

// The base of every browse dialog: properties and operations that do
// nothing, for a dialog class to fill in.
class TBrowserDialog : public QDialog
{
  Q_OBJECT
public:
  // ADatasets: the query pool the dialog was made with; its connection
  // becomes the dialog's.
  TBrowserDialog(QWidget *AOwner, TSIQueries *ADatasets);

  bool ColumnsAutoWidth() const { return FColumnsAutoWidth; }
  void SetColumnsAutoWidth(bool AValue) { FColumnsAutoWidth = AValue; }
  TODBCConnection *Connection() const { return FDatabase; }
  void SetConnection(TODBCConnection *AValue) { FDatabase = AValue; }
  TbfwDataModule *Datamodule() const { return FDataModule; }
  void SetDatamodule(TbfwDataModule *AValue) { FDataModule = AValue; }
  QString SQL() const { return FSQL; }
  TDataSet *Dataset() const { return FDS; }
  QString ResultID() const { return FResult; }
  const TStringList &ResultRecord() const { return FResultRecord; }
  // The dialog's title.
  QString TableName() const { return FTable; }
  void SetTableName(const QString &AValue) { FTable = AValue; }
  TSIQueries *Datasets() const { return FDatasets; }

  virtual void SetSQL(const QString &AValue);
  virtual void SetDataset(TDataSet *AValue);
  virtual bool Execute(const QString &ARegName);
  virtual bool ExecuteParam(const QString &ATitle, QString &AParam, const QString &ARegName);
  virtual void AddColumn(const QString &AName, int AWidth);
  virtual void ClearColumns();
  // The header of the column AName (a field of the result, any case)
  // instead of the field's name.
  void SetColumnCaption(const QString &AName, const QString &ACaption) { FCaptions.insert(AName.toLower(), ACaption); }

protected:
  QHash<QString, QString> FCaptions; // lower-case field name -> header
  bool FColumnsAutoWidth = false;
  TODBCConnection *FDatabase = nullptr;
  TbfwDataModule *FDataModule = nullptr;
  QString FSQL;
  TDataSet *FDS = nullptr;
  QString FResult;
  QString FTable;
  TStringList FResultRecord;
  TSIQueries *FDatasets = nullptr;
};

using TBrowserDialogClass = std::function<TBrowserDialog *(QWidget *AOwner, TSIQueries *ADatasets)>;

// The dialog class TDBBrowser creates; process-wide, set at start-up.
void RegisterBrowserDialog(TBrowserDialogClass AClass);
TBrowserDialogClass GetBrowserDialogClass();
template <class TDialog> void RegisterBrowserDialog()
{
  RegisterBrowserDialog([](QWidget *AOwner, TSIQueries *ADatasets) -> TBrowserDialog * {
    return new TDialog(AOwner, ADatasets);
  });
}

class TDBBrowser
{
public:
  TDBBrowser();
  ~TDBBrowser();

  QString Caption;
  // Column names, separated by ";" or as comma text.
  QString Columns;
  QString ColumnsWidth; // stored only
  // "Field=Header" items: the headers of those columns ("PLZOrt=PLZ/Ort").
  QStringList Captions;
  QString ParamCaption;
  QString Param;
  QString SQL;
  // Used when SQL is empty; its current record is the same after Execute.
  TDataSet *Datasource = nullptr;
  bool Indexed = false; // stored only
  QString RegName;      // stored only; handed to the dialog
  TbfwDataModule *Datamodule = nullptr;
  TODBCConnection *Connection = nullptr;
  bool ColumnsAutoWidth = false;

  QString ResultID;
  TStringList ResultRecord;

  // Called with the dialog before it is shown (tests drive it from here).
  std::function<void(TBrowserDialog &)> OnDialogCreated;

  // AGotoFirst and ASearchFor have no effect.
  bool Execute(bool AGotoFirst = false, const QString &ASearchFor = QString());
};

class TBrowse : public TBrowserDialog
{
  Q_OBJECT
public:
  TBrowse(QWidget *AOwner, TSIQueries *ADatasets);
  ~TBrowse() override;

  void SetSQL(const QString &AValue) override;
  void SetDataset(TDataSet *AValue) override;
  bool Execute(const QString &ARegName) override;
  bool ExecuteParam(const QString &ATitle, QString &AParam, const QString &ARegName) override;
  void AddColumn(const QString &AName, int AWidth) override;
  void ClearColumns() override;

  // 0 dataset mode, 1 SQL mode.
  int Mode() const { return FMode; }
  // The rows shown: the given dataset or the current SQL result.
  TDataSet *Current() const { return FDataset; }
  // The statement of the last refresh, as it went to the engine.
  QString LastSQL() const { return FLastSQL; }
  // Loads the rows again (the search button, the timer, the start).
  void Refresh();

  QLineEdit *eAuswahl = nullptr;
  QTableView *gridData = nullptr;
  QLabel *panKey = nullptr;
  QPushButton *btnOK = nullptr;
  QPushButton *btnAbbrechen = nullptr;
  QTimer *timerActualize = nullptr;
  QTimer *tmKey = nullptr;

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  void Confirm();
  void ShowRows(TDataSet *ADataset);
  void SearchEdited();
  void MoveRow(int ADelta);
  bool RunDialog();

  struct TColumn
  {
    QString Name;
    int Width = 100;
  };
  QList<TColumn> FColumns;
  int FFirstStringColumn = -1;
  int FMode = 1;
  TDataSet *FDataset = nullptr;
  QString FCaption;
  QString FLastSQL;
  QList<TBrowseColumn> FFieldTypes;
  TLookupQuery FQuery;
  QPointer<TDataSetItemModel> FModel;
  QPointer<QItemSelectionModel> FFollowed;
  bool FSettingSearch = false;
};
