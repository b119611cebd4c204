// Every kind of number field of the real window, offscreen, in each of the
// program's languages (German, French and Italian of Switzerland, as the
// program sets Qt's default locale to its language): the field is opened
// the way the user opens it, a text is typed into it with keys and the field
// is left, the dialog confirmed and the quote saved. "12,5", "12.5",
// "1'234,50" and "1.234,50" are the same numbers in every language; "38,5
// CHF" is refused with the program's message and the field keeps its value.
// Counts take whole numbers only. sqlite3 reads what the file holds.
//
// And no number field filters keystrokes by a rule of its own: a walk over
// the widgets of the real dialogs finds no validator, input mask or spin
// box other than the program's number rule.
#include "tests/mainwindow/QuoteTestSupport.h"
#include "tests/mainwindow/ui/QuoteWindowSupport.h"

#include "calculation/ui/uDlgBerechnungsschemaPosition.h"
#include "calculation/ui/uDlgDispositionsplan.h"
#include "calculation/ui/uDlgLeistungBerechnen.h"
#include "calculation/ui/uDlgRaumDetails.h"
#include "calculation/ui/uDlgReinigungsgruppe.h"
#include "calculation/ui/uDlgRessource.h"
#include "calculation/ui/uDlgRichtleistungskorrektur.h"
#include "calculation/ui/uDlgZusatzarbeitDefinition.h"
#include "calculation/ui/uOfferteNeu.h"
#include "calculation/ui/uOptionsBerechnungsschema.h"
#include "calculation/ui/uOptionsZusatzarbeiten.h"
#include "database/ui/uBCSpinner.h"
#include "database/ui/uDBBrowser.h"
#include "documents/ui/ubfwPrintPreview.h"
#include "documents/ui/ubfwTextStylesEditorItem.h"
#include "framework/ui/ubcxNumberEdit.h"
#include "framework/ui/ubfwOptionsDialog.h"
#include "framework/ui/ubfwTaskDialogHandler.h"
#include "mainwindow/ui/uOfferte.h"
#include "mainwindow/ui/uOfferteDetails.h"
#include "mainwindow/ui/uOffertePage.h"
#include "mainwindow/ui/uOffertePageAllgemein.h"
#include "mainwindow/ui/uOffertePageGrid.h"
#include "mainwindow/ui/uOffertePageRaumbuch.h"
#include "mainwindow/ui/uOffertePageReinigungsgruppen.h"
#include "mainwindow/ui/uOptionsFrames.h"
#include "platform/widgets/wdgTaskDialog.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>

using namespace OfferteTest;

namespace {

QString Invalid() { return QStringLiteral("Der eingegebene Wert ist ungültig. Bitte geben Sie einen gültigen Wert an."); }

// Qt's default locale as the program sets it for its language.
void UseLanguage(const QString &ALocale)
{
  QLocale L(ALocale);
  L.setNumberOptions(QLocale::OmitGroupSeparator);
  QLocale::setDefault(L);
}

// Clicks into the box, types AText over what it shows and leaves it with
// Tab, as the user does.
void TypeAndTab(QWidget *ABox, const QString &AText)
{
  QVERIFY(ABox);
  QVERIFY2(ABox->isVisible() && ABox->isEnabled(), qPrintable(ABox->objectName()));
  // Offscreen, a window that a closed one leaves behind is not made active
  // again by itself.
  if (!ABox->window()->isActiveWindow()) {
    ABox->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(ABox->window()));
  }
  QTest::mouseClick(ABox, Qt::LeftButton);
  QTRY_VERIFY(ABox->hasFocus());
  QTest::keyClick(ABox, Qt::Key_A, Qt::ControlModifier);
  KeyClicks(ABox, AText);
  QTest::keyClick(ABox, Qt::Key_Tab);
}

// The first row of a view whose column captioned AColumn shows AText.
QModelIndex RowShowing(QAbstractItemView *AView, const QString &AColumn, const QString &AText)
{
  QAbstractItemModel *M = AView->model();
  for (int C = 0; M && C < M->columnCount(); ++C) {
    if (M->headerData(C, Qt::Horizontal).toString() != AColumn)
      continue;
    for (int R = 0; R < M->rowCount(); ++R)
      if (M->index(R, C).data().toString().trimmed() == AText)
        return M->index(R, C);
  }
  return {};
}

// The cell of a view that shows AText, in any visible column.
QModelIndex CellShowing(QAbstractItemView *AView, const QString &AText)
{
  QAbstractItemModel *M = AView->model();
  for (int R = 0; M && R < M->rowCount(); ++R)
    for (int C = 0; C < M->columnCount(); ++C)
      if (M->index(R, C).data().toString() == AText)
        return M->index(R, C);
  return {};
}

// The quote's page APage (category "Objekt") of the options dialog, clicked.
void ChooseOptionsPage(TbfwOptionsDialog &D, const QString &APage)
{
  QTreeWidget *T = D.tlCat;
  QTreeWidgetItem *Found = nullptr;
  for (QTreeWidgetItemIterator It(T); *It; ++It)
    if ((*It)->text(0) == APage && (*It)->parent() && (*It)->parent()->text(0) == QLatin1String("Objekt"))
      Found = *It;
  QVERIFY2(Found, qPrintable(APage));
  T->scrollToItem(Found);
  QTest::mouseClick(T->viewport(), Qt::LeftButton, {}, T->visualItemRect(Found).center());
  QTRY_VERIFY(D.ActiveFrame() && D.ActiveFrame()->isVisible());
}

void ClickTab(QTabWidget *APages, QWidget *APage)
{
  QTabBar *Bar = APages->tabBar();
  QTest::mouseClick(Bar, Qt::LeftButton, {}, Bar->tabRect(APages->indexOf(APage)).center());
  QTRY_COMPARE(APages->currentWidget(), APage);
}

// What the walk finds: number fields that filter keystrokes by a rule of
// their own, by class, object name and parent.
QStringList OwnFilters(QWidget *ARoot)
{
  QStringList Found;
  const auto Name = [](QWidget *W) {
    return QStringLiteral("%1 %2 in %3")
        .arg(QString::fromLatin1(W->metaObject()->className()), W->objectName(),
             W->window() ? W->window()->objectName() : QString());
  };
  for (QWidget *W : ARoot->findChildren<QWidget *>()) {
    // A date picker's year is part of a date, no number.
    bool InCalendar = false;
    for (QWidget *P = W->parentWidget(); P && !InCalendar; P = P->parentWidget())
      InCalendar = qobject_cast<QCalendarWidget *>(P) != nullptr;
    if (InCalendar)
      continue;
    if (auto *S = qobject_cast<QAbstractSpinBox *>(W)) {
      // Dates are no numbers.
      if (!qobject_cast<TbcxNumberSpinBox *>(S) && !qobject_cast<QDateTimeEdit *>(S))
        Found << Name(W);
      continue;
    }
    auto *E = qobject_cast<QLineEdit *>(W);
    // A spin box's own edit is judged by the spin box.
    if (!E || qobject_cast<QAbstractSpinBox *>(E->parentWidget()))
      continue;
    if (E->validator() && !qobject_cast<const TbcxNumberValidator *>(E->validator()))
      Found << Name(W) + QStringLiteral(" (validator)");
    // A mask of digits only ("0000"); a time's "99:99:99" is no number.
    const QString Mask = E->inputMask().section(QLatin1Char(';'), 0, 0);
    if (!Mask.isEmpty() && Mask.count(QRegularExpression(QStringLiteral("[09#]"))) == Mask.size())
      Found << Name(W) + QStringLiteral(" (mask)");
  }
  return Found;
}

} // namespace

class NumberFieldsWindow : public QObject
{
  Q_OBJECT

  QPointer<TChldOfferteUH> W;
  std::unique_ptr<TbfwRecordingMessageHandler> FMessages;

  // The ribbon command AName, clicked where it is: its tab, then it.
  void Command(const QString &AName) { QVERIFY2(ClickRibbonCommand(W, AName), qPrintable(AName)); }

  // The quote 12 of quote-calculated.sql with a floor type, its scheme and
  // variables on, the areas its calculation wrote, a priced addition type, a
  // correction rule and variables of each number type.
  static QString NewFile(const QString &AName)
  {
    return QuoteTest::AddFixtures(
        QuoteTest::NewQuoteDatabase(QStringLiteral("number-fields"), AName, QStringLiteral("quote-calculated.sql")),
        {},
        "UPDATE tObjektVertrag SET Belagstyp1 = 'Teppich', Bearbeitungsoptionen = 'berechnungsschema-aktiv=1' || "
        "char(13, 10) || 'variablen-aktiv=1' || char(13, 10) WHERE ObjektVertragID = 12;"
        "UPDATE tObjektVertragReinigungsgruppe SET orgRLK = 1, orgRLKU1Flaeche = 20, orgRLKU1Faktor = 80 "
        "WHERE orgID = 41;"
        "UPDATE tObjektVertragRaumZusatzTyp SET orztBerechnung = 11, orztEinzelpreis = 3.5 WHERE orztID = 61;"
        "UPDATE tArbeitsposition SET GFlaeche = 60 WHERE ArbeitspositionID IN (101, 102);"
        "UPDATE tArbeitsposition SET GFlaeche = Flaeche WHERE ArbeitspositionID IN (103, 105);"
        "INSERT INTO tObjektVertragVariable (ovvID, ovvKurz, ovvKategorie, ovvBezeichnung, ovvDatentyp, "
        "ovvValueInteger, ovvValueDouble, ovvFkObjektVertrag) VALUES "
        "(901, 'ZAHL', 'Zahlen', 'Anzahl Geschosse', 3, 1, NULL, 12), "
        "(902, 'KOMMA', 'Zahlen', 'Dicke', 6, NULL, 1, 12), "
        "(903, 'BETRAG', 'Zahlen', 'Spesen', 7, NULL, 1, 12);");
  }

  // The options dialog of the quote ("Parameter" on the ribbon) on page
  // APage; AStep works on the page, OK closes the dialog.
  void OnOptions(const QString &APage, const std::function<void(TbfwOptionsDialog &)> &AStep)
  {
    bool Done = false;
    OnModal<TbfwOptionsDialog>([&](TbfwOptionsDialog &D) {
      ChooseOptionsPage(D, APage);
      AStep(D);
      Click(D.btnOK);
      Done = true;
    });
    QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbParameter")));
    QVERIFY(Done);
  }

  // The group "Büro" on the page "Reinigungsgruppen", opened by
  // "Bearbeiten"; AStep works in its dialog and OK closes it.
  void OnCleaningGroup(const std::function<void(TDlgReinigungsgruppe &)> &AStep)
  {
    Command(QStringLiteral("mbReinigungsgruppen"));
    QTableView *G = W->PageReinigungsgruppen()->gvReinigungsgruppen;
    QTRY_VERIFY(G->isVisible());
    ClickCell(G, CellShowing(G, QStringLiteral("Büro")));
    bool Done = false;
    OnModal<TDlgReinigungsgruppe>([&](TDlgReinigungsgruppe &D) {
      AStep(D);
      if (!D.isActiveWindow()) {
        D.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&D));
      }
      Click(D.btnOK);
      Done = true;
    });
    Command(QStringLiteral("mbEintragDetails"));
    QVERIFY(Done);
  }

  // The variable captioned ACaption on the page "Kalkulation", double
  // clicked; AText is typed into the real input dialog and OK clicked. The
  // messages shown meanwhile land in AShown.
  void EnterVariable(const QString &ACaption, const QString &AText, QStringList &AShown)
  {
    TbfwTaskDialogHandler Dialogs;
    struct TRestore
    {
      TbfwMessageHandler *Previous;
      ~TRestore() { bfwSetMessageHandler(Previous); }
    } Restore{bfwSetMessageHandler(&Dialogs)};
    Command(QStringLiteral("mbStammdaten"));
    const QList<QListWidgetItem *> Entry = W->lvDetails->findItems(QStringLiteral("Variablen"), Qt::MatchExactly);
    QCOMPARE(Entry.size(), 1);
    QTest::mouseClick(W->lvDetails->viewport(), Qt::LeftButton, {}, W->lvDetails->visualItemRect(Entry.first()).center());
    QTableView *G = W->pagesDetails->gridVariableView;
    QTRY_VERIFY(G->isVisible());
    const QModelIndex Row = CellShowing(G, ACaption);
    QVERIFY(Row.isValid());
    bool Typed = false;
    QTimer Driver;
    connect(&Driver, &QTimer::timeout, this, [&] {
      auto *T = qobject_cast<TTaskDialog *>(QApplication::activeModalWidget());
      if (!T || !T->isVisible())
        return;
      if (!T->InputWidget()) {
        AShown << T->ContentLabel()->text();
        T->reject();
        return;
      }
      auto *E = qobject_cast<QLineEdit *>(T->InputWidget());
      if (!E || Typed)
        return;
      Typed = true;
      QTRY_VERIFY(E->hasFocus());
      QTest::keyClick(E, Qt::Key_A, Qt::ControlModifier);
      KeyClicks(E, AText);
      QTest::mouseClick(T->ButtonByResult(mrOk), Qt::LeftButton);
    });
    Driver.start(10);
    ClickCell(G, Row, true);
    Driver.stop();
    QVERIFY(Typed);
  }

  // Types AText into the field AField the user's way, confirms and saves.
  void Enter(const QString &AField, const QString &AText)
  {
    if (AField == QStringLiteral("Reinigungsgruppe Richtleistung")) {
      OnCleaningGroup([&](TDlgReinigungsgruppe &D) { TypeAndTab(D.eBT[0], AText); });
    } else if (AField == QStringLiteral("Richtleistungskorrektur Fläche")) {
      OnCleaningGroup([&](TDlgReinigungsgruppe &D) {
        QTreeWidget *L = D.lvRichtleistungskorrektur;
        QTRY_VERIFY(L->isVisible());
        QTreeWidgetItem *Rule = nullptr;
        for (int I = 0; I < L->topLevelItemCount() && !Rule; ++I)
          if (L->topLevelItem(I)->data(0, Qt::UserRole).toInt() >= 0)
            Rule = L->topLevelItem(I);
        QVERIFY(Rule);
        QTest::mouseClick(L->viewport(), Qt::LeftButton, {}, L->visualItemRect(Rule).center());
        bool Done = false;
        OnModal<TDlgRichtleistungskorrektur>([&](TDlgRichtleistungskorrektur &K) {
          TypeAndTab(K.eFlaeche, AText);
          Click(K.btnOK);
          Done = true;
        });
        Click(D.btnRKEdit);
        QVERIFY(Done);
      });
    } else if (AField == QStringLiteral("Position Richtleistung")) {
      OnOptions(QStringLiteral("Berechnungsschema"), [&](TbfwOptionsDialog &D) {
        auto *P = qobject_cast<TfraOptionsBerechnungsschema *>(D.ActiveFrame());
        QVERIFY(P);
        bool Done = false;
        OnModal<TDlgBerechnungsschemaPosition>([&](TDlgBerechnungsschemaPosition &T) {
          auto *Tabs = qobject_cast<QTabWidget *>(T.tabBerechnung->parentWidget()->parentWidget());
          QVERIFY(Tabs);
          ClickTab(Tabs, T.tabBerechnung);
          TypeAndTab(T.eRichtleistung, AText);
          Click(T.btnOK);
          Done = true;
        });
        ClickCell(P->gridData, RowShowing(P->gridData, QStringLiteral("Bezeichnung"), QStringLiteral("Unterhalt")),
                  true);
        QVERIFY(Done);
      });
    } else if (AField == QStringLiteral("Berechnung bearbeiten Richtleistung")) {
      Command(QStringLiteral("mbStammdaten"));
      TOfferteDetails *Details = W->pagesDetails;
      ClickTab(Details, Details->tabBerechnungsschema);
      QTableView *G = Details->gridBerechnungResultView;
      QTRY_VERIFY(G->isVisible());
      bool Done = false;
      OnModal<TDlgBerechnungsschemaPositionDefinitionEditor>([&](TDlgBerechnungsschemaPositionDefinitionEditor &E) {
        TypeAndTab(E.eRichtleistung, AText);
        Click(E.btnOK);
        Done = true;
      });
      ClickCell(G, CellShowing(G, QStringLiteral("Unterhalt")), true);
      QVERIFY(Done);
    } else if (AField == QStringLiteral("Zusatzarbeit Einzelpreis")) {
      OnOptions(QStringLiteral("Raumbuch"), [&](TbfwOptionsDialog &D) {
        auto *P = qobject_cast<TfraOptionsZusatzarbeiten *>(D.ActiveFrame());
        QVERIFY(P);
        QTest::mouseClick(P->pages, Qt::LeftButton, {}, P->pages->tabRect(1).center());
        const QModelIndex Row = RowShowing(P->gridZA, QStringLiteral("Bezeichnung"), QStringLiteral("Reinigung"));
        bool Done = false;
        OnModal<TDlgZusatzarbeitDefinition>([&](TDlgZusatzarbeitDefinition &T) {
          TypeAndTab(T.eEinzelpreis, AText);
          Click(T.btnOK);
          Done = true;
        });
        ClickCell(P->gridZA, Row, true);
        QVERIFY(Done);
      });
    } else if (AField == QStringLiteral("Raumbuch Betriebswochen")) {
      OnOptions(QStringLiteral("Raumbuch"), [&](TbfwOptionsDialog &D) {
        auto *P = qobject_cast<TfraOptionsZusatzarbeiten *>(D.ActiveFrame());
        QVERIFY(P);
        QVERIFY(P->chkBetriebswochen->isChecked());
        TypeAndTab(P->eBetriebswochen, AText);
      });
    } else if (AField == QStringLiteral("Raum Fläche")) {
      Command(QStringLiteral("mbRaumbuch"));
      TOffertePageRaumbuch *P = W->PageRaumbuch();
      QTRY_VERIFY(P->tlRaumdaten->isVisible());
      ClickCell(P->tlRaumdaten, P->IndexOfNode(103));
      bool Done = false;
      OnModal<TDlgRaumDetails>([&](TDlgRaumDetails &D) {
        TypeAndTab(D.eFlaeche, AText);
        Click(D.btnOK);
        Done = true;
      });
      Command(QStringLiteral("mbEintragDetails"));
      QVERIFY(Done);
    } else if (AField == QStringLiteral("Dispositionsplan Werktage")) {
      Command(OffertePageViewCommand(pgiSdDisposition));
      QTRY_COMPARE(W->pcMain->currentWidget(), W->Page(pgiSdDisposition));
      auto *P = qobject_cast<TOfferteGridPage *>(W->Page(pgiSdDisposition)->Content());
      QVERIFY(P);
      QTRY_VERIFY(P->Grid()->isVisible());
      bool Done = false;
      OnModal<TDlgDispositionsplan>([&](TDlgDispositionsplan &D) {
        TypeAndTab(D.eWerktage, AText);
        Click(D.btnOK);
        Done = true;
      });
      ClickCell(P->Grid(), P->Grid()->model()->index(P->RowOf(QStringLiteral("ObjektDispositionsplanID"), 21), 1),
                true);
      QVERIFY(Done);
    } else if (AField == QStringLiteral("Kalkulation Stundensatz")) {
      Command(QStringLiteral("mbStammdaten"));
      TypeAndTab(W->PageAllgemein()->eStundensatz, AText);
    } else if (AField.startsWith(QLatin1String("Variable "))) {
      QStringList Shown;
      EnterVariable(AField.mid(9), AText, Shown);
      // The real dialogs' messages, as the recording handler would keep them.
      for (const QString &S : Shown) {
        TbfwQuestion Q;
        Q.Content = S;
        FMessages->Questions << Q;
      }
    } else
      QFAIL(qPrintable(QStringLiteral("no field ") + AField));
    if (W->Controller().Modifications() != 0)
      Command(QStringLiteral("mbSpeichern"));
  }

  // Where sqlite3 finds the field's value, with three places.
  static QString StoredSQL(const QString &AField)
  {
    const struct
    {
      const char *Field;
      const char *Column;
      const char *Where;
    } Places[] = {
        {"Reinigungsgruppe Richtleistung", "orgRichtleistungBelag1", "tObjektVertragReinigungsgruppe WHERE orgID = 41"},
        {"Richtleistungskorrektur Fläche", "orgRLKU1Flaeche", "tObjektVertragReinigungsgruppe WHERE orgID = 41"},
        {"Position Richtleistung", "obspRichtleistungProStd", "tObjektVertragBerechnungsschemaPos WHERE obspID = 381"},
        {"Berechnung bearbeiten Richtleistung", "obspRichtleistungProStd",
         "tObjektVertragBerechnungsschemaPos WHERE obspID = 381"},
        {"Zusatzarbeit Einzelpreis", "orztEinzelpreis", "tObjektVertragRaumZusatzTyp WHERE orztID = 61"},
        {"Raum Fläche", "Flaeche", "tArbeitsposition WHERE ArbeitspositionID = 103"},
        {"Dispositionsplan Werktage", "AnzahlWerktage", "tObjektDispositionsplan WHERE ObjektDispositionsplanID = 21"},
        {"Kalkulation Stundensatz", "StundensatzBasis", "tObjektVertrag WHERE ObjektVertragID = 12"},
        {"Raumbuch Betriebswochen", "Betriebswochen", "tObjektVertrag WHERE ObjektVertragID = 12"},
        {"Variable Anzahl Geschosse", "ovvValueInteger", "tObjektVertragVariable WHERE ovvID = 901"},
        {"Variable Dicke", "ovvValueDouble", "tObjektVertragVariable WHERE ovvID = 902"},
        {"Variable Spesen", "ovvValueDouble", "tObjektVertragVariable WHERE ovvID = 903"},
    };
    for (const auto &P : Places)
      if (AField == QString::fromUtf8(P.Field))
        return QStringLiteral("SELECT printf('%.3f', %1) FROM %2;")
            .arg(QLatin1String(P.Column), QString::fromUtf8(P.Where));
    return QString();
  }

private Q_SLOTS:
  void initTestCase()
  {
    PrepareWindowTests();
    // What the program registers at its start: the option pages and the
    // pick list of the lookups.
    RegisterOptionsFrames();
    RegisterBrowserDialog<TBrowse>();
  }

  void init() { FMessages = std::make_unique<TbfwRecordingMessageHandler>(); }

  void cleanup()
  {
    DiscardAndClose(W);
    FMessages.reset();
    QLocale::setDefault(QLocale::c());
  }

  // One file and window per field and language; the texts follow each
  // other so that every one changes what the file holds.
  void TypedInEveryLanguage_data()
  {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("whole");
    const struct
    {
      const char *Field;
      bool Whole;
    } Fields[] = {{"Reinigungsgruppe Richtleistung", false},
                  {"Richtleistungskorrektur Fläche", false},
                  {"Position Richtleistung", false},
                  {"Berechnung bearbeiten Richtleistung", false},
                  {"Zusatzarbeit Einzelpreis", false},
                  {"Raum Fläche", false},
                  {"Dispositionsplan Werktage", true},
                  {"Kalkulation Stundensatz", false},
                  {"Raumbuch Betriebswochen", true},
                  {"Variable Anzahl Geschosse", true},
                  {"Variable Dicke", false},
                  {"Variable Spesen", false}};
    for (const char *Language : {"de_CH", "fr_CH", "it_CH"})
      for (const auto &F : Fields)
        QTest::addRow("%s %s", Language, F.Field)
            << QString::fromUtf8(F.Field) << QString::fromLatin1(Language) << F.Whole;
  }
  void TypedInEveryLanguage()
  {
    QFETCH(QString, field);
    QFETCH(QString, language);
    QFETCH(bool, whole);
    UseLanguage(language);
    const QString File = NewFile(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-') +
                                 QStringLiteral(".qldb"));
    QVERIFY(!File.isEmpty());
    W = StartQuoteWindow(File);
    QVERIFY(W);
    const QString SQL = StoredSQL(field);
    QVERIFY(!SQL.isEmpty());

    // The typed text and what the file holds after it ("" refused: the
    // value before stays).
    const QList<QPair<QString, QString>> Decimal = {{QStringLiteral("12,5"), QStringLiteral("12.500")},
                                                    {QStringLiteral("1'234,50"), QStringLiteral("1234.500")},
                                                    {QStringLiteral("12.5"), QStringLiteral("12.500")},
                                                    {QStringLiteral("1.234,50"), QStringLiteral("1234.500")},
                                                    {QStringLiteral("38,5 CHF"), QString()}};
    // A count: whole numbers in its range; places are refused.
    const QList<QPair<QString, QString>> Count = {{QStringLiteral("12"), QStringLiteral("12.000")},
                                                  {QStringLiteral("40"), QStringLiteral("40.000")},
                                                  {QStringLiteral("12,5"), QString()},
                                                  {QStringLiteral("12.5"), QString()},
                                                  {QStringLiteral("38,5 CHF"), QString()}};
    QString Before = Sqlite3Value(File, SQL).trimmed();
    for (const auto &[Typed, Stored] : whole ? Count : Decimal) {
      FMessages->Questions.clear();
      Enter(field, Typed);
      if (QTest::currentTestFailed())
        return;
      const QString Now = Sqlite3Value(File, SQL).trimmed();
      if (Stored.isEmpty()) {
        QVERIFY2(!FMessages->Questions.isEmpty(), qPrintable(Typed));
        QCOMPARE(FMessages->Questions.first().Content, Invalid());
        QCOMPARE(Now, Before);
      } else {
        QVERIFY2(FMessages->Questions.isEmpty(),
                 qPrintable(Typed + QStringLiteral(": ") + FMessages->Questions.value(0).Describe() +
                            FMessages->Questions.value(0).Details));
        QCOMPARE(Now, Stored);
      }
      Before = Now;
    }
  }

  // The dialogs with number fields, each opened as the program opens it,
  // and the main window's pages: no number field filters keys by a rule of
  // its own.
  void NoFieldFiltersKeysOfItsOwn()
  {
    UseLanguage(QStringLiteral("fr_CH"));
    const QString File = NewFile(QStringLiteral("walk.qldb"));
    QVERIFY(!File.isEmpty());
    W = StartQuoteWindow(File);
    QVERIFY(W);
    QStringList Found;
    // Walks the modal dialog that AOpen shows, and closes it.
    const auto WalkModal = [&](const std::function<void()> &AOpen) {
      bool Walked = false;
      OnModal<QDialog>([&](QDialog &D) {
        Found << OwnFilters(&D);
        Walked = true;
        D.reject();
      });
      AOpen();
      QVERIFY(Walked);
    };

    // The main window's pages.
    for (int Page = 0; Page < W->pcMain->count(); ++Page)
      if (QAction *View = W->Action(OffertePageViewCommand(Page)); View && View->isEnabled())
        View->trigger();
    Found << OwnFilters(W);

    // "Reinigungsgruppe" and, inside it, "Richtleistungskorrektur".
    OnCleaningGroup([&](TDlgReinigungsgruppe &D) {
      Found << OwnFilters(&D);
      QTreeWidget *L = D.lvRichtleistungskorrektur;
      for (int I = 0; I < L->topLevelItemCount(); ++I)
        if (L->topLevelItem(I)->data(0, Qt::UserRole).toInt() >= 0)
          L->setCurrentItem(L->topLevelItem(I));
      WalkModal([&] { Click(D.btnRKEdit); });
    });
    // "Raumdetails".
    Command(QStringLiteral("mbRaumbuch"));
    ClickCell(W->PageRaumbuch()->tlRaumdaten, W->PageRaumbuch()->IndexOfNode(103));
    WalkModal([&] { Command(QStringLiteral("mbEintragDetails")); });
    // "Dispositionsplan bearbeiten".
    Command(OffertePageViewCommand(pgiSdDisposition));
    auto *Plans = qobject_cast<TOfferteGridPage *>(W->Page(pgiSdDisposition)->Content());
    QVERIFY(Plans);
    QTRY_VERIFY(Plans->Grid()->isVisible());
    WalkModal([&] { ClickCell(Plans->Grid(), Plans->Grid()->model()->index(0, 1), true); });
    // "Berechnung bearbeiten".
    Command(QStringLiteral("mbStammdaten"));
    ClickTab(W->pagesDetails, W->pagesDetails->tabBerechnungsschema);
    QTableView *Results = W->pagesDetails->gridBerechnungResultView;
    QTRY_VERIFY(Results->isVisible());
    WalkModal([&] { ClickCell(Results, CellShowing(Results, QStringLiteral("Unterhalt")), true); });
    // Every page of the options dialog, and the position and addition-type
    // dialogs of its pages.
    OnOptions(QStringLiteral("Berechnungsschema"), [&](TbfwOptionsDialog &D) {
      for (QTreeWidgetItemIterator It(D.tlCat); *It; ++It) {
        D.tlCat->setCurrentItem(*It);
        if (D.ActiveFrame())
          Found << OwnFilters(D.ActiveFrame());
      }
      ChooseOptionsPage(D, QStringLiteral("Berechnungsschema"));
      auto *S = qobject_cast<TfraOptionsBerechnungsschema *>(D.ActiveFrame());
      QVERIFY(S);
      WalkModal([&] {
        ClickCell(S->gridData, RowShowing(S->gridData, QStringLiteral("Bezeichnung"), QStringLiteral("Unterhalt")),
                  true);
      });
      ChooseOptionsPage(D, QStringLiteral("Raumbuch"));
      auto *Z = qobject_cast<TfraOptionsZusatzarbeiten *>(D.ActiveFrame());
      QVERIFY(Z);
      QTest::mouseClick(Z->pages, Qt::LeftButton, {}, Z->pages->tabRect(1).center());
      WalkModal([&] {
        ClickCell(Z->gridZA, RowShowing(Z->gridZA, QStringLiteral("Bezeichnung"), QStringLiteral("Reinigung")), true);
      });
    });
    // The new-object wizard, with its rate and flat-rate boxes.
    WalkModal([&] { QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbKalkulationNeu"))); });
    // Dialogs the program makes as they stand here: "Leistung" of the
    // activity grid, a resource, a text style and the print preview's bar.
    {
      TDlgLeistungBerechnen Leistung(W);
      Found << OwnFilters(&Leistung);
      TDlgRessource Ressource(W->Controller().DataModule(), W);
      Found << OwnFilters(&Ressource);
      TbfwTextStylesEditorItem Style(W);
      Found << OwnFilters(&Style);
      QWidget Bar;
      TbfwPrintPreview Preview;
      Bar.setObjectName(QStringLiteral("preview"));
      Preview.sePage->setParent(&Bar);
      Preview.cbZoom->setParent(&Bar);
      Found << OwnFilters(&Bar);
    }
    QVERIFY2(Found.isEmpty(), qPrintable(Found.join(QStringLiteral("; "))));
  }
};

TRALO_TEST(NumberFieldsWindow)
#include "tst_NumberFieldsWindow.moc"
