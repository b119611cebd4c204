#pragma once
// A stand-in for the open quote on a calculation database made by the data
// module: one site, one contract (ObjektVertragID 1) with its record logic,
// and the contract's additional-work types, as the quote session holds them.
#include "calculation/uOfferteDaten.h"
#include "database/uObjektVertragBL.h"
#include "framework/ui/ubcxControls.h"
#include "tests/database/CalcDatabaseFixture.h"

#include <QApplication>
#include <QTimer>
#include <functional>

namespace OfferteTest {

class TOfferte : public TOfferteDaten
{
public:
  explicit TOfferte(TbfwSQLiteDataModule &AData) : FData(AData) {}
  ~TOfferte() override { Close(); }

  // Adds the site and the contract, opens the datasets and becomes current.
  bool Open()
  {
    if (!FData.RunCommand(QStringLiteral("INSERT INTO tObjekt (FkStatus, FkObjektart, FkVerwaltung, FkVerwalter, "
                                         "FkSachbearbeiter, KeinKundenDok, LogLocked, ProgRevMajor, ProgRevMinor) "
                                         "VALUES (0, 1, 1, 1, 1, 0, 0, 0, 0)")) ||
        !FData.RunCommand(QStringLiteral("INSERT INTO tObjektVertrag (FkObjekt, FkStatus, FkArtikelLieferungTyp) "
                                         "VALUES (1, 10, 0)")))
      return false;
    return Reopen();
  }
  // Reads the contract and the types again (after the test changed rows).
  bool Reopen()
  {
    Close();
    FVertrag = FData.CreateQuery(QStringLiteral("SELECT * FROM tObjektVertrag WHERE ObjektVertragID = 1"));
    FBL = TBaseRecordBusinessLogic::Create<TBLObjektVertrag>(&FData, FVertrag.get());
    FTypen = FData.CreateQuery(
        QStringLiteral("SELECT * FROM tObjektVertragRaumZusatzTyp WHERE orztFkObjektVertrag = 1 ORDER BY orztID"));
    SetCurrentOfferteDaten(this);
    return FVertrag && FVertrag->Active() && FTypen && FTypen->Active();
  }
  void Close()
  {
    if (CurrentOfferteDaten() == this)
      SetCurrentOfferteDaten(nullptr);
    RaumZusatzTypenReplaced();
    FBL.reset();
    FTypen.reset();
    FVertrag.reset();
  }

  TbfwDataModule *DataModule() const override { return &FData; }
  TDataSet *ObjektVertrag() const override { return FVertrag.get(); }
  TBLObjektVertrag *ObjektVertragBL() const override { return FBL.get(); }
  TDataSet *RaumZusatzTypen() const override { return FTypen.get(); }

private:
  TbfwSQLiteDataModule &FData;
  std::unique_ptr<TDataSet> FVertrag;
  std::unique_ptr<TBLObjektVertrag> FBL;
  std::unique_ptr<TDataSet> FTypen;
};

// One test's database with the quote open on it.
struct TFixture
{
  TbfwSQLiteDataModule Data;
  QString File;
  std::unique_ptr<TOfferte> Offerte;

  // A fresh copy of the calculation database in AFolder; empty when all is
  // well, else why not.
  QString Open(const QString &AFolder, const QString &AName)
  {
    File = DatabaseTest::OpenCalcDatabaseCopy(Data, AFolder, AName);
    if (File.isEmpty())
      return QStringLiteral("no database: ") + Data.LastErrorMsg();
    Offerte = std::make_unique<TOfferte>(Data);
    return Offerte->Open() ? QString() : QStringLiteral("no quote: ") + Data.LastErrorMsg();
  }
  void Close()
  {
    Offerte.reset();
    Data.Disconnect();
  }
  // What sqlite3 reads from the file.
  QString Sqlite3(const QString &ASQL) const { return SQLiteTest::Sqlite3Script(File, ASQL); }
};

// Chooses the item AIndex as the user does.
inline void ChooseItem(TbcxDBComboBox *ACombo, int AIndex)
{
  QVERIFY2(AIndex >= 0 && AIndex < ACombo->count(), "no such item");
  ACombo->setCurrentIndex(AIndex);
  Q_EMIT ACombo->activated(AIndex);
}

// Runs AAct once the next modal dialog of class T is up.
template <class T> void WhenModal(const std::function<void(T &)> &AAct)
{
  QTimer::singleShot(0, [AAct] {
    auto *Dlg = qobject_cast<T *>(QApplication::activeModalWidget());
    QVERIFY2(Dlg, "no modal dialog of the expected class");
    AAct(*Dlg);
  });
}

} // namespace OfferteTest
