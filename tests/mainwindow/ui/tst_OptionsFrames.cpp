#include "TraloTest.h"

#include "calculation/ui/uOptionsCompanyUsers.h"
#include "calculation/ui/uOptionsRichtleistung.h"
#include "calculation/ui/uOptionsZusatzarbeiten.h"
#include "documents/ui/uOptionsCorporateIdentity.h"
#include "framework/ui/ubfwLanguageOptions.h"
#include "framework/ui/ubfwOptionsFrames.h"
#include "framework/ui/ubfwOptionsStyle.h"
#include "mainwindow/ui/uOptionsFrames.h"

class OptionsFrames : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // The program's pages in the order the dialog saves them, registered once.
  void ProgramPages()
  {
    RegisterOptionsFrames();
    RegisterOptionsFrames();
    TbfwOptionsFrames *frames = bfwOptionsFrames();
    QCOMPARE(frames->Count(), 6);
    const struct { const QMetaObject *Class; int Sort; TbfwOptionsFrameOptions Options; } expected[] = {
        {&TfraOptionsZusatzarbeiten::staticMetaObject, 10, ofoDocumentOpen},
        {&TfraOptionsRichtleistung::staticMetaObject, 11, ofoDocumentOpen},
        {&TfraOptionsCompanyUsers::staticMetaObject, 10, ofoFileOpen},
        {&TfraOptionsCorporateIdentity::staticMetaObject, 20, ofoFileOpen},
        {&TbfwOptionsStyle::staticMetaObject, 20, ofoAlways},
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
};

TRALO_TEST(OptionsFrames)
#include "tst_OptionsFrames.moc"
