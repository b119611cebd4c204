#pragma once
// Transfers of one calculation: out of the open database into a transfer
// file or an e-mail attachment, and from a transfer file into the open
// database. Each runs through a temporary database in the private temporary
// folder, filled or read by the calculation copier; the file's "qldbx"
// entry is that database's gzip backup. No widgets: the wizard drives them.
//
//   TFileTransferImport T;
//   T.SetDataModule(&Data); T.SetSettings(Settings.get());
//   WriteTransferSetting(*Settings, "Dateiname", File);
//   if (T.Execute() != 0) ... T.LastError()
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TbfwDataModule;
class TbfwSQLiteDataModule;
class TDataSet;
class TMemTable;
class TTransferFile;

enum TTransferDirection { dtImport, dtExport };
enum TTransferGUIStep { tgsFileName, tgsData, tgsEMailTo, tgsKunde };
using TTransferGUISteps = QSet<TTransferGUIStep>;

struct TTransferDefinition
{
  QString Title;
  TTransferDirection Direction = dtExport;
  TTransferGUISteps Steps;
  int ImageIndex = 0;
};

class TTransfer;
using TTransferStatusEvent = std::function<void(TTransfer *ASender, const QString &AStatusMessage)>;

// One node of the export options: 0 group, 1 yes-no, 2 choice.
struct TTransferOption
{
  QString Caption;
  QString Key;
  int Kind = 0;
  QStringList Choices;
  int ImageIndex = 1;
  // The choices as one comma text, each in double quotes.
  QString ChoicesText() const;
};

// The wizard's settings: one row with "ObjektVertragID", "Dateiname",
// "Titel", "Optionen" and "PersonID".
std::unique_ptr<TMemTable> CreateTransferSettings();
// By name without case; a missing field reads as the empty text and is
// not written.
QString ReadTransferSetting(TDataSet &ASettings, const QString &AName);
void WriteTransferSetting(TDataSet &ASettings, const QString &AName, const QString &AValue);

// The limit on the unpacked size of a transfer's database (4 GiB unless set).
qint64 TransferRestoreLimit();
void SetTransferRestoreLimit(qint64 ABytes);

// Writes the "qldbx" entry of AFile to a temporary file, requires a gzip
// stream and unpacks it into a new file of the private temporary folder.
// 0 with AResultFile set; -2 with AError otherwise (nothing left behind).
int RestoreTransferDatabase(TTransferFile &AFile, QString &AResultFile, QString &AError);

class TTransfer
{
public:
  static const QString DataType;
  static const QString DataVersion;

  TTransfer();
  virtual ~TTransfer();
  TTransfer(const TTransfer &) = delete;
  TTransfer &operator=(const TTransfer &) = delete;

  TbfwDataModule *DataModule() const { return FDatamodule; }
  void SetDataModule(TbfwDataModule *AValue) { FDatamodule = AValue; }
  TDataSet *Settings() const { return FSettings; }
  void SetSettings(TDataSet *AValue) { FSettings = AValue; }
  int ResultObjektVertragID() const { return FResultObjektVertragID; }
  const QString &LastError() const { return FLastError; }
  TTransferStatusEvent OnStatusMessage;

  virtual void FillTransferOptions(QList<TTransferOption> &ATree);
  // The common first step: a new temporary database. 0, or the data
  // module's error number.
  virtual int Execute();
  virtual void Definition(TTransferDefinition &ADefinition) = 0;

  // Documents folder + the application's name made valid + "/Transfer".
  static QString GetDefaultFolder();

protected:
  QString ReadSetting(const QString &AName) const;
  void WriteSetting(const QString &AName, const QString &AValue);
  void Status(const QString &AText);
  // Closes the temporary database and removes its file and side files.
  void DropMemoryDB();
  int Fail(int AResult, const QString &AError);

  std::unique_ptr<TbfwSQLiteDataModule> FMemoryDB;
  QString FMemoryFile;
  TbfwDataModule *FDatamodule = nullptr;
  TDataSet *FSettings = nullptr;
  int FResultObjektVertragID = 0;
  QString FLastError;
};

class TFileTransferExport : public TTransfer
{
public:
  int Execute() override;
  void Definition(TTransferDefinition &ADefinition) override;
  bool OpenFolderAfterExport = true;

protected:
  // Shows the written file in its folder.
  virtual void ShowInFolder(const QString &AFile);
};

class TMailTransferExport : public TFileTransferExport
{
public:
  TMailTransferExport() { OpenFolderAfterExport = false; }
  int Execute() override;
  void Definition(TTransferDefinition &ADefinition) override;
  // The user's cache folder + "/transfer-mail": one subfolder per mail.
  static QString MailFolder();
};

class TFileTransferImport : public TTransfer
{
public:
  int Execute() override;
  void Definition(TTransferDefinition &ADefinition) override;
};
