// The cleaning-group dialog on contract 14 of cleaning-groups.sql, offscreen:
// the service-list grid edited as a user does, its filter, the lock of
// "Leistung übersteuern", Escape in a cell editor, OK writing the grid
// (read back by sqlite3) and a failing save keeping the dialog open.
#include "TraloTest.h"

#include "calculation/ui/uDlgReinigungsgruppe.h"
#include "framework/ubfwMessages.h"
#include "framework/ui/ucxGrid.h"
#include "platform/data/dataMemTable.h"
#include "tests/calculation/CleaningGroupFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>

using namespace CleaningGroupTest;

namespace {

struct TDialog
{
  QString File;
  TOpen Db;
  std::unique_ptr<TDlgReinigungsgruppe> Dlg;

  bool Open(const QString &AName, int AorgID, TReinigungsgruppeOptionen AOptionen = {true, true})
  {
    File = NewDatabase(AName);
    if (File.isEmpty() || !Db.Open(File, AorgID))
      return false;
    Dlg = std::make_unique<TDlgReinigungsgruppe>(*Db.Access, *Db.Vertrag, *Db.Plaene, AOptionen);
    Dlg->dsData.SetDataSet(Db.Gruppen.get());
    Dlg->Load();
    Dlg->show();
    return QTest::qWaitForWindowExposed(Dlg.get());
  }
  // The view index of an activity's cell in the column of AField.
  QModelIndex Cell(int AoltID, const QString &AField)
  {
    QAbstractItemModel *M = Dlg->gridLV->model();
    const int Column = Dlg->ColumnOf(AField);
    const int IDColumn = Dlg->ColumnOf(QStringLiteral("oltBezeichnung"));
    TDataSet &Q = Dlg->Presenter()->qLV();
    const QString Name = Q.Lookup(QStringLiteral("oltID"), AoltID, QStringLiteral("oltBezeichnung")).toString();
    for (int r = 0; r < M->rowCount(); ++r)
      if (M->index(r, IDColumn).data().toString() == Name)
        return M->index(r, Column);
    return QModelIndex();
  }
};

} // namespace

class CleaningGroupDialog : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void ShowsTheContract()
  {
    TDialog D;
    QVERIFY(D.Open(QStringLiteral("show.qldb"), 171));
    QCOMPARE(D.Dlg->windowTitle(), QStringLiteral("Reinigungsgruppe - 1, Büro"));
    QCOMPARE(D.Dlg->coStandardDispoQ1->currentText(), QStringLiteral("Monatlich"));
    QVERIFY(D.Dlg->lcBT[0]->isVisible());
    QVERIFY(!D.Dlg->lcBT[2]->isVisible());
    QVERIFY(D.Dlg->lgBerechneteRichtleistungen->isVisible());
    QCOMPARE(D.Dlg->chkKRStandard->text(), QStringLiteral("Standard benutzen (25.0%)"));
    // Group rows carry the category names, in the query's order.
    QAbstractItemModel *M = D.Dlg->gridLV->model();
    QStringList Groups;
    for (int r = 0; r < M->rowCount(); ++r)
      if (M->index(r, 0).data(grGroupRow).toBool())
        Groups << M->index(r, 0).data().toString();
    QCOMPARE(Groups, (QStringList{"Boden", "Sanitär"}));
    // An own performance locks "Leistung übersteuern" and shows the column.
    QVERIFY(D.Dlg->chkLeistungUebersteuern->isChecked());
    QVERIFY(!D.Dlg->chkLeistungUebersteuern->isEnabled());
    QVERIFY(!D.Dlg->gridLV->isColumnHidden(D.Dlg->ColumnOf(QStringLiteral("olvBerechnungTyp"))));
    QCOMPARE(D.Cell(164, QStringLiteral("olvBerechnungTyp")).data().isValid(), true);
  }

  void GridEditFilterAndOK()
  {
    TDialog D;
    QVERIFY(D.Open(QStringLiteral("edit.qldb"), 173));
    // The user picks a plan in a cell.
    const QModelIndex C = D.Cell(166, QStringLiteral("Dispo1"));
    QVERIFY(C.isValid());
    QVERIFY(D.Dlg->gridLV->model()->setData(C, 142));
    QVERIFY(D.Dlg->Presenter()->LVGeaendert());
    QCOMPARE(D.Dlg->eaBT[0]->toolTip(), QStringLiteral("Nicht mehr aktuell"));
    // "Nur verwendete anzeigen": two activities with a plan, one category.
    const int All = D.Dlg->gridLV->model()->rowCount();
    D.Dlg->chkLVUsed->setChecked(true);
    QCOMPARE(D.Dlg->gridLV->model()->rowCount(), 3);
    D.Dlg->chkLVUsed->setChecked(false);
    QCOMPARE(D.Dlg->gridLV->model()->rowCount(), All);
    D.Dlg->btnOK->click();
    QCOMPARE(D.Dlg->ModalResult(), int(mrOk));
    QCOMPARE(Sql(D.File, QStringLiteral("SELECT olvFkTaetigkeiT, olvFkObjektDispositionsplan FROM tObjektVertragLV "
                                        "WHERE olvFkReinigungsgruppe = 173 ORDER BY 1;")),
             QStringLiteral("165|141\n166|142"));
  }

  // Escape in an open cell editor closes the editor, not the dialog; a
  // refused performance text keeps the old value.
  void EscapeInCellEditor()
  {
    TDialog D;
    QVERIFY(D.Open(QStringLiteral("escape.qldb"), 171));
    TbfwRecordingMessageHandler Messages;
    D.Dlg->pages->setCurrentWidget(D.Dlg->tabLeistungsverzeichnis);
    const QModelIndex C = D.Cell(164, QStringLiteral("olvBerechnungTyp"));
    D.Dlg->gridLV->setCurrentIndex(C);
    // The open editor: a visible line edit in the grid (a closed one goes later).
    auto OpenEditor = [&]() -> QLineEdit * {
      for (QLineEdit *E : D.Dlg->gridLV->findChildren<QLineEdit *>())
        if (E->isVisible())
          return E;
      return nullptr;
    };
    D.Dlg->gridLV->edit(C);
    QLineEdit *Editor = nullptr;
    QTRY_VERIFY((Editor = OpenEditor()) != nullptr);
    QCOMPARE(Editor->text(), QStringLiteral("80"));
    QTest::keyClick(Editor, Qt::Key_Escape);
    QVERIFY(D.Dlg->isVisible());
    QCOMPARE(D.Dlg->ModalResult(), int(mrNone));

    QTRY_VERIFY(!OpenEditor());
    D.Dlg->gridLV->edit(C);
    QTRY_VERIFY((Editor = OpenEditor()) != nullptr);
    Editor->setText(QStringLiteral("abc"));
    QTest::keyClick(Editor, Qt::Key_Return);
    // The editor commits once the key was handled.
    QTRY_COMPARE(Messages.Questions.size(), 1);
    // Enter closed the editor for good; it does not open again on release.
    QTRY_VERIFY(!OpenEditor());
    QTest::qWait(50);
    QVERIFY(!OpenEditor());
    QCOMPARE(Messages.Questions.first().Content, QStringLiteral("Falsche Eingabe"));
    QVERIFY(D.Dlg->Presenter()->qLV().Locate(QStringLiteral("oltID"), 164));
    QCOMPARE(D.Dlg->Presenter()->LeistungText(), QStringLiteral("80.00 m²/h"));
  }

  void FailedSaveStaysOpen()
  {
    TDialog D;
    QVERIFY(D.Open(QStringLiteral("fail.qldb"), 173, {false, false}));
    QVERIFY(Sql(D.File, QStringLiteral("CREATE TRIGGER kaputt BEFORE INSERT ON tObjektVertragLV BEGIN "
                                       "SELECT RAISE(ABORT,'kaputt'); END;"))
                .isEmpty());
    TbfwRecordingMessageHandler Messages;
    QVERIFY(D.Dlg->gridLV->model()->setData(D.Cell(167, QStringLiteral("Dispo1")), 141));
    D.Dlg->btnOK->click();
    QCOMPARE(D.Dlg->ModalResult(), int(mrNone));
    QVERIFY(D.Dlg->btnAbbrechen->isEnabled());
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions.first().Content, QStringLiteral("Die Änderungen konnten nicht gespeichert werden."));
    QVERIFY(Messages.Questions.first().Details.startsWith(QStringLiteral("kaputt")));
    QVERIFY(Sql(D.File, QStringLiteral("DROP TRIGGER kaputt;")).isEmpty());
    D.Dlg->btnOK->click();
    QCOMPARE(D.Dlg->ModalResult(), int(mrOk));
    QCOMPARE(Sql(D.File, QStringLiteral("SELECT COUNT(*) FROM tObjektVertragLV WHERE olvFkReinigungsgruppe = 173;")),
             QStringLiteral("2"));
  }

  void CorrectionList()
  {
    TDialog D;
    QVERIFY(D.Open(QStringLiteral("rk.qldb"), 171));
    QVERIFY(!D.Dlg->chkKorrektur->isChecked());
    QCOMPARE(D.Dlg->lvRichtleistungskorrektur->topLevelItemCount(), 0);
    QCOMPARE(D.Dlg->lvRichtleistungskorrektur->columnCount(), 4);
    D.Dlg->chkKorrektur->click();
    // The fixture's rule of contract 12 is not this group's; only "Normal".
    QCOMPARE(D.Dlg->lvRichtleistungskorrektur->topLevelItemCount(), 1);
    QCOMPARE(D.Dlg->lvRichtleistungskorrektur->topLevelItem(0)->text(0), QStringLiteral("Normal"));
    QCOMPARE(D.Dlg->lvRichtleistungskorrektur->topLevelItem(0)->text(2), QStringLiteral("200.0"));
  }
};

TRALO_TEST(CleaningGroupDialog)
#include "tst_CleaningGroupDialog.moc"
