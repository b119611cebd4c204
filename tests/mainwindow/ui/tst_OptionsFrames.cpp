/*
 * Checks how the program's options pages are registered and shown. RegisterOptionsFrames fills the
 * list returned by bfwOptionsFrames. The first test calls it twice and expects exactly ten
 * entries, each with a fixed class, sort index and scope. The second test registers again,
 * prepares a TbfwOptionsDialog for an open document and checks the pages under "Objekt" and one
 * page's "aktivieren" box. Both tests rely on a repeated registration adding nothing.
 */
#include "TraloTest.h"

#include "calculation/ui/uOptionsBerechnungsschema.h"
#include "calculation/ui/uOptionsCompanyUsers.h"
#include "calculation/ui/uOptionsRichtleistung.h"
#include "calculation/ui/uOptionsVariablen.h"
#include "calculation/ui/uOptionsVorlagenDateien.h"
#include "calculation/ui/uOptionsZusatzarbeiten.h"
#include "database/ui/uOptionsSchutz.h"
#include "documents/ui/uOptionsCorporateIdentity.h"
#include "framework/ui/ubfwLanguageOptions.h"
#include "framework/ui/ubfwOptionsDialog.h"
#include "framework/ui/ubfwOptionsFrames.h"
#include "framework/ui/ubfwOptionsStyle.h"
#include "mainwindow/ui/uOptionsFrames.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QTreeWidget>

class OptionsFrames : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // The program's pages in the order the dialog saves them, registered once.
  void ProgramPages()
  {
    RegisterOptionsFrames();
    // The second call must leave the count at ten, so registering has to be idempotent.
    RegisterOptionsFrames();
    TbfwOptionsFrames *frames = bfwOptionsFrames();
    QCOMPARE(frames->Count(), 10);
    // The expected order groups the entries by scope (document open, file open, always), with sort
    // indexes ascending within each group. Every entry has the global image index -1.
    const struct { const QMetaObject *Class; int Sort; TbfwOptionsFrameOptions Options; } expected[] = {
        {&TfraOptionsZusatzarbeiten::staticMetaObject, 10, ofoDocumentOpen},
        {&TfraOptionsRichtleistung::staticMetaObject, 11, ofoDocumentOpen},
        {&TfraOptionsBerechnungsschema::staticMetaObject, 80, ofoDocumentOpen},
        {&TfraOptionsVariablen::staticMetaObject, 90, ofoDocumentOpen},
        {&TfraOptionsCompanyUsers::staticMetaObject, 10, ofoFileOpen},
        {&TfraOptionsCorporateIdentity::staticMetaObject, 20, ofoFileOpen},
        {&TfraOptionsSchutz::staticMetaObject, 31, ofoFileOpen},
        {&TbfwOptionsStyle::staticMetaObject, 20, ofoAlways},
        {&TfraOptionsVorlagenDateien::staticMetaObject, 80, ofoAlways},
        {&TbfwLanguageOptions::staticMetaObject, 90, ofoAlways},
    };
    for (int i = 0; i < frames->Count(); ++i) {
      const TbfwOptionsFrameItem *item = frames->Items(i);
      QCOMPARE(item->FrameClass.MetaObject, expected[i].Class);
      QCOMPARE(item->SortIndex, expected[i].Sort);
      QVERIFY(item->Options == expected[i].Options);
      QCOMPARE(item->GlobalImageIndex, -1);
    }
  }

  // With a quote open, the quote's pages stand under "Objekt" in their
  // order; a page's box "aktivieren" shows or hides its settings.
  void QuotePagesInTheDialog()
  {
    RegisterOptionsFrames();
    TbfwOptionsDialog d;
    // The dialog is prepared for the document-open scope with "Berechnungsschema" named, and that
    // page must come out as the active frame, which the cast below relies on.
    d.Prepare(QStringLiteral("Berechnungsschema"), ofoDocumentOpen, true);
    QTreeWidgetItem *objekt = nullptr;
    // The category is found by its text. If several match, the last one is taken; if none matches,
    // objekt stays null and the next check fails.
    for (int i = 0; i < d.tlCat->topLevelItemCount(); ++i)
      if (d.tlCat->topLevelItem(i)->text(0) == QLatin1String("Objekt"))
        objekt = d.tlCat->topLevelItem(i);
    QVERIFY(objekt);
    QStringList pages;
    for (int c = 0; c < objekt->childCount(); ++c)
      pages << objekt->child(c)->text(0);
    QCOMPARE(pages, (QStringList{"Raumbuch", "Richtleistungen & Kontrollreinigung", "Berechnungsschema", "Variablen"}));
    auto *page = qobject_cast<TfraOptionsBerechnungsschema *>(d.ActiveFrame());
    QVERIFY(page);
    // Checking chkAktiv shows lgEinstellungen at once, and unchecking hides it. isHidden is used
    // because the dialog itself is never shown, so isVisible would be false either way.
    page->chkAktiv->setChecked(true);
    QVERIFY(!page->lgEinstellungen->isHidden());
    page->chkAktiv->setChecked(false);
    QVERIFY(page->lgEinstellungen->isHidden());
  }
};

TRALO_TEST(OptionsFrames)
#include "tst_OptionsFrames.moc"
