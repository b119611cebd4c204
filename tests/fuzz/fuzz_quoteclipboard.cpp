// Pasting document positions and cleaning groups of a quote from the
// clipboard, with arbitrary clipboard contents, into a real quote of a
// calculation database. The first byte chooses: bit 0 - a document position
// (else a cleaning group); bit 1 - the copy names this quote as its origin
// (a group then takes its service rows along); bit 2 - the rest is the
// clipboard format's bytes as another program may put them; else the rest
// is the rows of the copy's items as XML, one part each (see Fuzz::Parts).
// A paste either succeeds or fails whole: a failed one leaves the
// database's rows as they were.
#include "FuzzSupport.h"
#include "QuoteFuzzSupport.h"
#include "database/ubfwDataModule.h"
#include "framework/ubfwClipboard.h"
#include "mainwindow/uOfferteClipboard.h"
#include "tests/buildroots/BuildRoots.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

Fuzz::TOpenQuote *Quote = nullptr;

qint64 Rows(const char *ATable)
{
  auto Q = Quote->S.DataModule()->CreateQuery(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(ATable)));
  return Q->Fields(0).AsLargeInt();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *AArgc, char ***AArgv)
{
  Fuzz::PrivateHome("quoteclipboard");
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Both live until the process ends: taken down at exit, the quote's
  // database and the clipboard would go after the objects they use.
  new QGuiApplication(*AArgc, *AArgv);
  Quote = new Fuzz::TOpenQuote;
  if (!Quote->Open(Fuzz::Folder("quoteclipboard"), TraloBuild::Path(TRALO_SOURCE_DIR)))
    std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  if (ASize < 1)
    return 0;
  const bool Position = AData[0] & 1;
  const bool SameQuote = AData[0] & 2;
  const QByteArray Rest = Fuzz::Bytes(AData + 1, ASize - 1);
  if (AData[0] & 4) {
    auto *Mime = new QMimeData;
    Mime->setData(TbfwClipboard::FormatName, Rest);
    QGuiApplication::clipboard()->setMimeData(Mime);
  } else {
    TbfwCustomClipboardData &D = bfwClipboard().Data();
    D.Clear();
    const QUuid Kind = Position ? TOfferteClipboard::DocumentPositionID : TOfferteClipboard::ReinigungsgruppeID;
    D.SetDataID(Kind);
    D.SetMandant(SameQuote ? TOfferteClipboard::Origin(Quote->S) : QStringLiteral("/srv/andere.qldb-3"));
    D.SetTextData(QStringLiteral("Kopie"));
    const QList<QByteArray> Parts = Fuzz::Parts(Rest);
    for (int I = 0; I < Parts.size() && I < 2; ++I) {
      TbfwCustomClipboardDataItem *Item = D.Add();
      Item->SetItemType(I == 0 ? Kind : TOfferteClipboard::LeistungsverzeichnisID);
      Item->SetTextData(QString::fromUtf8(Parts.at(I)));
    }
    bfwClipboard().SaveToClipboard();
  }

  const char *const Tables[] = {"tObjektVertragPosition", "tObjektVertragReinigungsgruppe", "tObjektVertragLV"};
  qint64 Before[3];
  for (int I = 0; I < 3; ++I)
    Before[I] = Rows(Tables[I]);
  const int Result = Position ? TOfferteClipboard::PasteDocumentPosition(Quote->S)
                              : TOfferteClipboard::PasteReinigungsgruppe(Quote->S);
  FUZZ_CHECK(Result == TOfferteClipboard::cpOK || Result == TOfferteClipboard::cpNoData ||
             Result == TOfferteClipboard::cpOtherData || Result == TOfferteClipboard::cpFailed);
  if (Result != TOfferteClipboard::cpOK)
    for (int I = 0; I < 3; ++I)
      FUZZ_CHECK(Rows(Tables[I]) == Before[I]);
  return 0;
}
