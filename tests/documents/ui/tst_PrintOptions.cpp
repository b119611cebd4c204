// Print options: registered classes, the dialog's groups, the grouping
// filter with its exact SQL text, the details variable, chained filters
// and a cancelled dialog making the preparation give -100.
#include "TraloTest.h"

#include "calculation/uRaumbuchGruppierung.h"
#include "documents/ubfwPrintSystem.h"
#include "documents/ui/uPrintOptionsRaumbuch.h"
#include "documents/ui/ubfwPrintOptions.h"
#include "framework/ubfwXMLDoc.h"
#include "framework/ui/ubcxControls.h"

#include <QCheckBox>
#include <QGroupBox>

namespace {

// Groupings 1 and 2 named, 3 unnamed but with an entry, 4 and 5 missing.
QString GroupsText()
{
  // Builds the text the grouping provider hands out: each grouping saves itself into one shared
  // list under its own number, and the list's comma text is returned.
  TStringList groups;
  // Only groupings 1 to 3 are saved, so 4 and 5 never appear. Grouping 3 gets its entries but no
  // name.
  for (int k = 1; k <= 3; ++k) {
    TRaumbuchGruppierung g;
    if (k < 3)
      g.SetName(QStringLiteral("Gruppe %1").arg(k));
    // Eight entries give each named grouping's combo nine items, the empty item included, which
    // the dialog hook checks before choosing values.
    for (int e = 0; e < 8; ++e)
      g.Add().SetName(QStringLiteral("Eintrag %1").arg(e + 1));
    // The number k is the grouping's index, which becomes the N in the
    // tArbeitsposition.GruppierungN column of the filter.
    g.SaveToGroups(groups, k);
  }
  return groups.CommaText();
}

// %1 is the grouping number and %2 the chosen value. For example, arg(2).arg(7) gives
// "tArbeitsposition.Gruppierung2 = 7 OR (not tArbeitsposition.FkArt IN (15,16))", so rows whose
// FkArt is neither 15 nor 16 pass whatever their grouping.
const QString kCondition = QStringLiteral("tArbeitsposition.Gruppierung%1 = %2 OR (not tArbeitsposition.FkArt IN (15,16))");

} // namespace

class PrintOptions : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    // The classes must be registered and the provider set before any dialog is built, because the
    // grouping filter reads its groupings from the provider.
    RegisterCalculationPrintOptions();
    SetRaumbuchGruppierungProvider(GroupsText);
  }
  void cleanupTestCase()
  {
    TbfwPrintOptionsDialog::SetShowModalHook({});
    SetRaumbuchGruppierungProvider({});
  }

  void classesFoundIgnoringCase()
  {
    // The name is looked up in a different case from the one registered, so this only passes if
    // Find ignores case.
    const TbfwPrintOptionClass *c = bfwPrintOptionClasses().Find(QStringLiteral("FILTER-Raumbuch-Gruppierung"));
    QVERIFY(c);
    QCOMPARE(c->Typ(), potFilter);
    QCOMPARE(bfwPrintOptionClasses().Find(QStringLiteral("option-raumbuch-details"))->Typ(), potOption);
    QVERIFY(!bfwPrintOptionClasses().Find(QStringLiteral("unbekannt")));
    // CreateObject gets no parent here, so the unique_ptr is what frees the control.
    std::unique_ptr<TbfwPrintOptionControl> ctl(c->CreateObject(nullptr));
    // A created control takes its class's name as its key.
    QCOMPARE(ctl->Key(), c->Name());
  }

  // Values chosen in the dialog and the report's options afterwards.
  void prepareReport_data()
  {
    QTest::addColumn<QStringList>("classes");
    QTest::addColumn<QString>("callerFilter");
    QTest::addColumn<QVariant>("group1");
    QTest::addColumn<QVariant>("group2");
    QTest::addColumn<bool>("details");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("variable");
    const QStringList both = {QStringLiteral("filter-raumbuch-gruppierung"), QStringLiteral("option-raumbuch-details")};
    // The caller's filter is put in parentheses and ANDed with the grouping condition. Grouping 1
    // stays empty, so it adds nothing.
    QTest::newRow("grouping 2 after the caller's filter")
        << both << "tObjektVertrag.ObjektVertragID = 7" << QVariant() << QVariant(7) << false
        << "(tObjektVertrag.ObjektVertragID = 7) AND (" + kCondition.arg(2).arg(7) + ")" << "0";
    // With no caller filter the first condition still comes out parenthesised, and ANDing the
    // second one wraps it again, which gives the doubled brackets expected here.
    QTest::newRow("two groupings chain")
        << both << "" << QVariant(3) << QVariant(7) << false
        << "((" + kCondition.arg(1).arg(3) + ")) AND (" + kCondition.arg(2).arg(7) + ")" << "0";
    // With no grouping chosen, the caller's filter is kept as it was, without parentheses.
    QTest::newRow("nothing chosen") << both << "a = 1" << QVariant() << QVariant() << false << "a = 1" << "0";
    // The details variable is written as "-1" when the box is ticked and "0" when it is not.
    QTest::newRow("details ticked") << both << "" << QVariant() << QVariant() << true << "" << "-1";
    // An unknown class name is passed over without stopping the known one after it.
    QTest::newRow("unknown class skipped")
        << QStringList{QStringLiteral("gibt-es-nicht"), QStringLiteral("option-raumbuch-details")} << "" << QVariant()
        << QVariant() << true << "" << "-1";
  }
  void prepareReport()
  {
    QFETCH(QStringList, classes);
    QFETCH(QString, callerFilter);
    QFETCH(QVariant, group1);
    QFETCH(QVariant, group2);
    QFETCH(bool, details);
    QFETCH(QString, filter);
    QFETCH(QString, variable);
    TbfwPrintSystemReport report(&bfwPrintSystem());
    // sql/filter is only written when the row has a caller filter, so the empty rows start with no
    // filter at all.
    if (!callerFilter.isEmpty())
      report.Options()->SetPathText(QStringLiteral("sql/filter"), callerFilter);
    // The hook stands in for the modal dialog: it sets each control from the row's data and
    // returns a modal result. It returns mrAbort when the grouping combos are not the expected
    // ones.
    TbfwPrintOptionsDialog::SetShowModalHook([&](TbfwPrintOptionsDialog &D) {
      for (TbfwPrintOptionControl *c : D.Controls()) {
        if (auto *f = qobject_cast<TpoFilter_Raumbuch_Gruppierung *>(c)) {
          // The empty item first, then one per entry; grouping 3 has no name.
          if (f->Combo(1)->count() != 9 || f->Combo(3) || f->Combo(4))
            return mrAbort;
          // An invalid QVariant leaves the combo at its empty item, meaning no choice for that
          // grouping.
          f->Combo(1)->SetValue(group1);
          f->Combo(2)->SetValue(group2);
        }
        if (auto *o = qobject_cast<TpoOption_Raumbuch_Details *>(c))
          o->CheckBox()->setChecked(details);
      }
      return mrOk;
    });
    TbfwPrintOptionsDialog d;
    d.SetReport(&report, classes);
    // Execute is where the chosen values are written back into the report's options, which are
    // checked below.
    QVERIFY(d.Execute());
    QCOMPARE(report.Options()->PathText(QStringLiteral("sql/filter")), filter);
    QCOMPARE(report.Options()->PathText(QStringLiteral("variables/option-raumbuch-details")), variable);
    // The filter group is shown only when the grouping filter class was asked for. The options
    // group is shown in every row, because each row asks for the details option.
    QCOMPARE(d.lgFilter->isVisibleTo(&d), classes.contains(QStringLiteral("filter-raumbuch-gruppierung")));
    QVERIFY(d.lgOptionen->isVisibleTo(&d));
  }

  void withoutKnownClassesNothingShows()
  {
    // Counts how often the modal dialog would have been shown. Zero means the dialog was skipped,
    // while Execute still reports success.
    int shown = 0;
    TbfwPrintOptionsDialog::SetShowModalHook([&](TbfwPrintOptionsDialog &) {
      ++shown;
      return mrOk;
    });
    TbfwPrintSystemReport report(&bfwPrintSystem());
    TbfwPrintOptionsDialog d;
    d.SetReport(&report, {QStringLiteral("gibt-es-nicht")});
    QVERIFY(d.Execute());
    QCOMPARE(shown, 0);
    // Groupings without names give the filter no control either.
    SetRaumbuchGruppierungProvider({});
    TbfwPrintOptionsDialog d2;
    d2.SetReport(&report, {QStringLiteral("filter-raumbuch-gruppierung")});
    QVERIFY(d2.Execute());
    QCOMPARE(shown, 0);
    // Restores the provider, since the later tests expect named groupings.
    SetRaumbuchGruppierungProvider(GroupsText);
  }

  void cancelGivesMinus100()
  {
    // Every dialog shown from here on is cancelled.
    TbfwPrintOptionsDialog::SetShowModalHook([](TbfwPrintOptionsDialog &) { return mrCancel; });
    TbfwPrintSystem system;
    // A fresh print system is used, with its options-dialog handler set, so that Prepare itself
    // shows the dialog.
    system.Handlers().OptionsDialog = ShowPrintOptionsDialog;
    TbfwPrintSystemReport report(&system);
    // The definition asks for the details option, which is what makes Prepare show the options
    // dialog.
    report.Definition()->LoadXML(
        QStringLiteral("<root><options><option class=\"option-raumbuch-details\"/></options></root>"));
    report.SetShowOptionsDialog(true);
    report.Options()->SetPathText(QStringLiteral("sql/filter"), QStringLiteral("x = 1"));
    // A cancelled dialog makes Prepare give psrOptionsCancelled.
    QCOMPARE(report.Prepare(), int(psrOptionsCancelled));
    // After the cancel, the existing filter is left as it was and no option variable is written.
    QCOMPARE(report.Options()->PathText(QStringLiteral("sql/filter")), QStringLiteral("x = 1"));
    QVERIFY(report.Options()->PathText(QStringLiteral("variables/option-raumbuch-details")).isEmpty());
  }
};

TRALO_TEST(PrintOptions)
#include "tst_PrintOptions.moc"
