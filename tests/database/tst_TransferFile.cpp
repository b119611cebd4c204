// The transfer container: entries, index, round trips through the
// enciphered file, and damaged or hostile files refused without a trace.
#include "database/uTransferFile.h"
#include "tests/testmain/TraloTest.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QtEndian>

namespace {

// The one message expected whenever a file cannot be deciphered or read as a table; most rows of
// HostileInputRefused compare against this exact text.
const QString SBadFile = QStringLiteral("Fehlerhafte Datei oder inkorrektes Kennwort. Datei kann nicht gelesen werden.");

// A table stream as a writer with the container's two fields would make it.
QByteArray PlainStream(const QList<QPair<QString, QByteArray>> &AEntries)
{
  // The field names, types and the 50-character key size match the container's own table, as
  // EntriesAndIndex checks. The result can therefore stand for the plain content of a real file.
  // Entries are appended in list order with no container rules applied, so duplicate or
  // case-variant keys pass through unchanged; the dupkey row depends on this.
  TBCMemData t;
  t.AddField(ftString, QStringLiteral("itemKey"), 50);
  t.AddField(ftBlob, QStringLiteral("itemData"), 0);
  t.Open();
  for (const auto &e : AEntries)
    t.AppendRecord({e.first, e.second});
  return t.SaveToStream();
}

// The default argument is evaluated at each call, so it follows SetTransferFilePassword. Passing
// any other password gives a file that the container cannot decipher under the current setting.
QByteArray Enciphered(const QByteArray &APlain, const QString &APassword = TransferFilePassword())
{
  return TBCMemData::EncryptStream(APlain, APassword);
}

QByteArray IndexXML(const QString &AType)
{
  // A minimal index that holds only a data-type under info. %1 is inserted without escaping, so
  // AType must not contain markup; the bigindex row passes more than a million characters here to
  // exceed the size limit on the index.
  return QStringLiteral("<?xml version=\"1.0\"?><index><info><data-type>%1</data-type></info></index>")
      .arg(AType)
      .toUtf8();
}

} // namespace

class TransferFile : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void EntriesAndIndex()
  {
    // A fresh container already has an open two-field table and an index rooted at index, so
    // entries can be set before anything is loaded.
    TTransferFile f;
    QCOMPARE(f.Table().FieldCount(), 2);
    QCOMPARE(f.Table().Fields(0).FieldName(), QStringLiteral("itemKey"));
    QCOMPARE(f.Table().Fields(1).FieldName(), QStringLiteral("itemData"));
    QVERIFY(f.Table().Active());
    QCOMPARE(f.Index().RootNode().NodeName(), QStringLiteral("index"));

    // Keys differing only in case are one entry; setting again replaces.
    QVERIFY(f.SetContent(QStringLiteral("qldbx"), QByteArray("eins")));
    // The second key differs only in case, so it overwrites the first record's data instead of
    // adding a record.
    QVERIFY(f.SetContent(QStringLiteral("QLDBX"), QByteArray("zwei")));
    QCOMPARE(f.Table().RecordCount(), 1);
    QCOMPARE(f.GetContent(QStringLiteral("Qldbx")), QByteArray("zwei"));

    // GetContent writes at the stream's position; nothing for a missing key.
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    b.write("vor:");
    // Data is appended after the four prefix bytes at the buffer's current position; the buffer is
    // not rewound.
    QVERIFY(f.GetContent(QStringLiteral("qldbx"), &b));
    QCOMPARE(b.data(), QByteArray("vor:zwei"));
    // A missing key returns false and writes nothing, so the buffer keeps exactly its earlier
    // bytes.
    QVERIFY(!f.GetContent(QStringLiteral("fehlt"), &b));
    QCOMPARE(b.data(), QByteArray("vor:zwei"));

    // SetContent from a stream takes it whole from position 0.
    QBuffer s;
    s.setData("ganzer Strom");
    s.open(QIODevice::ReadOnly);
    // Position 6 shows that the copy ignores the current position and still takes all 12 bytes.
    s.seek(6);
    QVERIFY(f.SetContent(QStringLiteral("zwei"), &s));
    QCOMPARE(f.GetContent(QStringLiteral("zwei")), QByteArray("ganzer Strom"));

    // Freeing ignores case, and freeing a key that does not exist is silently ignored.
    f.FreeContent(QStringLiteral("ZWEI"));
    f.FreeContent(QStringLiteral("gibt es nicht"));
    QVERIFY(!f.HasContent(QStringLiteral("zwei")));
    // Only the qldbx record remains after zwei was freed.
    QCOMPARE(f.Table().RecordCount(), 1);

    // Keys are 1 to 50 characters.
    QVERIFY(f.SetContent(QString(50, u'k'), QByteArray("x")));
    QVERIFY(!f.SetContent(QString(51, u'k'), QByteArray("x")));
    QVERIFY(!f.SetContent(QString(), QByteArray("x")));
    QCOMPARE(f.Table().RecordCount(), 2);

    // Info keys are stored in lower case.
    QCOMPARE(f.Info(QStringLiteral("subject")), QString());
    // SetInfo writes a node under info in the index document with the key lower-cased, which is
    // why the lower-case path below finds it.
    f.SetInfo(QStringLiteral("Subject"), QStringLiteral("4711, Bahnhofstrasse 1, 8000 Zürich"));
    QCOMPARE(f.Info(QStringLiteral("subject")), QStringLiteral("4711, Bahnhofstrasse 1, 8000 Zürich"));
    QVERIFY(!f.Index().RootNode().SelectSingleNode(QStringLiteral("info/subject")).IsNull());
  }

  void RoundTrip()
  {
    const QString file = TraloTest::NewSandboxFile(QStringLiteral("transferfile"), QStringLiteral("rund.qtransfer"));
    // A 300000-byte payload built from the loop index, so the data is not uniform and any lost or
    // shifted byte changes the final comparison.
    QByteArray big;
    for (int i = 0; i < 300000; ++i)
      big.append(char(i * 31 + i / 7));
    {
      // The inner scope destroys the writer before the file is read back, so the load cannot
      // depend on any state left in f.
      TTransferFile f;
      f.SetInfo(QStringLiteral("data-type"), QStringLiteral("tralo-calculation-transfer-object"));
      f.SetInfo(QStringLiteral("data-version"), QStringLiteral("4.0"));
      f.SetInfo(QStringLiteral("object-city"), QStringLiteral("8000 Zürich €"));
      f.SetContent(QStringLiteral("qldbx"), big);
      // An empty blob is still an entry; HasContent finds it after the load.
      f.SetContent(QStringLiteral("leer"), QByteArray());
      QVERIFY2(f.SaveToFile(file), qPrintable(f.LastError()));
      // Saving an unchanged container twice keeps one index entry.
      QVERIFY(f.SaveToFile(file));
      // Three records: the two entries plus the _index entry that saving adds.
      QCOMPARE(f.Table().RecordCount(), 3);
    }
    // Enciphered: the index text is not readable in the file.
    const QByteArray raw = TraloTest::ReadFile(file);
    QVERIFY(!raw.contains("tralo-calculation"));
    // Zürich is searched for in its Latin-1 spelling, next to the ASCII data-type text.
    QVERIFY(!raw.contains("Z\xfcrich"));

    TTransferFile g;
    QVERIFY2(g.LoadFromFile(file), qPrintable(g.LastError()));
    QCOMPARE(g.Info(QStringLiteral("data-type")), QStringLiteral("tralo-calculation-transfer-object"));
    // The lookup ignores case because the key was stored lower-cased.
    QCOMPARE(g.Info(QStringLiteral("DATA-VERSION")), QStringLiteral("4.0"));
    QCOMPARE(g.Info(QStringLiteral("object-city")), QStringLiteral("8000 Zürich €"));
    QVERIFY(g.GetContent(QStringLiteral("qldbx")) == big);
    QVERIFY(g.HasContent(QStringLiteral("leer")));
    QCOMPARE(g.Table().RecordCount(), 3);

    // A load replaces what was there, from a stream as from a file.
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    // An entry added before the load must disappear, which shows that a load clears the container
    // instead of merging into it.
    g.SetContent(QStringLiteral("weg"), QByteArray("x"));
    QVERIFY(g.LoadFromStream(&in));
    QVERIFY(!g.HasContent(QStringLiteral("weg")));
    QCOMPARE(g.Table().RecordCount(), 3);
  }

  void PasswordIsASetting()
  {
    const QString file = TraloTest::NewSandboxFile(QStringLiteral("transferfile"), QStringLiteral("kennwort.qtransfer"));
    const QString def = TransferFilePassword();
    // Only the length of the built-in password is checked, never its text.
    QCOMPARE(def.size(), 57);
    TTransferFile f;
    f.SetContent(QStringLiteral("qldbx"), QByteArray("daten"));
    // The password is a global setting. f saves and g loads under the changed password, and both
    // succeed.
    SetTransferFilePassword(QStringLiteral("anderes Kennwort"));
    QVERIFY(f.SaveToFile(file));
    TTransferFile g;
    QVERIFY(g.LoadFromFile(file));
    // The default is restored because Enciphered and the other tests read the same setting. The
    // file written under the other password then fails with the common message.
    SetTransferFilePassword(def);
    QVERIFY(!g.LoadFromFile(file));
    QCOMPARE(g.LastError(), SBadFile);
    // The default deciphers what the default enciphered.
    QVERIFY(g.LoadFromBytes(Enciphered(PlainStream({{QStringLiteral("a"), QByteArray("b")}}), def)));
  }

  void SaveFailureLeavesNoFile()
  {
    const QString dir = TraloTest::SandboxFolder(QStringLiteral("transferfile-nodir"));
    // The subfolder fehlt is never created, so the write must fail.
    const QString file = dir + QStringLiteral("/fehlt/da.qtransfer");
    TTransferFile f;
    QVERIFY(!f.SaveToFile(file));
    // The message names only the file name, not the folder.
    QVERIFY(f.LastError().startsWith(QStringLiteral("Die Transferdatei \"da.qtransfer\" kann nicht geschrieben werden")));
    // No partial file is left at the target.
    QVERIFY(!QFile::exists(file));
  }

  // What every container must do, one case a row: keys without case, info
  // keys in lower case, a foreign file read as an empty container, and one
  // index entry however often it is saved.
  void ContainerRules_data()
  {
    QTest::addColumn<QString>("case_");
    QTest::newRow("keys differing only in case are one entry") << "case";
    QTest::newRow("info keys are lower case") << "info";
    QTest::newRow("a foreign file loads as an empty container") << "foreign";
    QTest::newRow("saving twice keeps one index entry") << "twice";
  }
  void ContainerRules()
  {
    QFETCH(QString, case_);
    const QString file = TraloTest::NewSandboxFile(QStringLiteral("transferfile"), QStringLiteral("regel.qtransfer"));
    TTransferFile f;
    if (case_ == u"case") {
      f.SetContent(QStringLiteral("Daten"), QByteArray("1"));
      f.SetContent(QStringLiteral("DATEN"), QByteArray("2"));
      QCOMPARE(f.Table().RecordCount(), 1);
      QCOMPARE(f.GetContent(QStringLiteral("daten")), QByteArray("2"));
    } else if (case_ == u"info") {
      f.SetInfo(QStringLiteral("Subject"), QStringLiteral("x"));
      QCOMPARE(f.Info(QStringLiteral("subject")), QStringLiteral("x"));
      QCOMPARE(f.Index().RootNode().SelectSingleNode(QStringLiteral("info/subject")).Text(), QStringLiteral("x"));
    } else if (case_ == u"foreign") {
      // A well-formed container enciphered under a password other than the setting, so it cannot
      // be read and the container is left empty.
      QVERIFY(TraloTest::WriteFile(file, Enciphered(PlainStream({{QStringLiteral("_index"), IndexXML(QStringLiteral("t"))}}),
                                                    QStringLiteral("fremd"))));
      QVERIFY(!f.LoadFromFile(file));
      QCOMPARE(f.Table().RecordCount(), 0);
      QCOMPARE(f.Info(QStringLiteral("data-type")), QString());
    } else {
      f.SetInfo(QStringLiteral("data-type"), QStringLiteral("t"));
      QVERIFY(f.SaveToFile(file));
      QVERIFY(f.SaveToFile(file));
      TTransferFile g;
      QVERIFY(g.LoadFromFile(file));
      // Only the _index record exists, so the second save replaced the index entry instead of
      // appending another one.
      QCOMPARE(g.Table().RecordCount(), 1);
      QVERIFY(g.HasContent(QStringLiteral("_index")));
    }
  }

  void HostileInputRefused_data()
  {
    QTest::addColumn<QString>("case_");
    QTest::addColumn<QString>("error");
    QTest::newRow("truncated at 20 bytes") << "trunc20" << SBadFile;
    QTest::newRow("truncated mid-stream") << "truncmid" << SBadFile;
    QTest::newRow("another password") << "password" << SBadFile;
    QTest::newRow("a text file") << "text" << SBadFile;
    QTest::newRow("empty file") << "empty" << SBadFile;
    QTest::newRow("sparse file above 1 GiB") << "sparse" << QStringLiteral("Die Transferdatei ist zu gross (mehr als 1 GiB).");
    QTest::newRow("blob length 0x7FFFFFFF") << "bloblen" << SBadFile;
    QTest::newRow("key of 51 characters") << "longkey" << SBadFile;
    QTest::newRow("one key twice") << "dupkey" << SBadFile;
    QTest::newRow("index above 1 MiB") << "bigindex" << QStringLiteral("Das Inhaltsverzeichnis der Transferdatei ist beschädigt.");
    QTest::newRow("index no XML") << "badindex" << QStringLiteral("Das Inhaltsverzeichnis der Transferdatei ist beschädigt.");
  }
  void HostileInputRefused()
  {
    QFETCH(QString, case_);
    QFETCH(QString, error);
    // Each row gets its own folder, so the check for stray files sees only that row's file.
    const QString dir = TraloTest::SandboxFolder(QStringLiteral("transferfile-hostile-") + case_);
    const QString file = dir + QStringLiteral("/f.qtransfer");
    // A valid two-entry file is the base that most rows cut short or replace.
    const QByteArray good = Enciphered(PlainStream({{QStringLiteral("_index"), IndexXML(QStringLiteral("t"))},
                                                    {QStringLiteral("qldbx"), QByteArray(5000, 'q')}}));
    QByteArray data = good;
    if (case_ == u"trunc20")
      data = good.left(20);
    else if (case_ == u"truncmid")
      data = good.left(good.size() / 2);
    else if (case_ == u"password")
      data = Enciphered(PlainStream({{QStringLiteral("_index"), IndexXML(QStringLiteral("t"))}}), QStringLiteral("x"));
    else if (case_ == u"text")
      data = QByteArray("Dies ist eine Textdatei.\r\n").repeated(40);
    else if (case_ == u"empty")
      data.clear();
    else if (case_ == u"bloblen") {
      QByteArray plain = PlainStream({{QStringLiteral("qldbx"), QByteArray("BLOBDATA")}});
      // The four bytes just before the blob data hold its length in little-endian order. Checking
      // that they read 8 confirms the offset before the value is overwritten.
      const qsizetype at = plain.indexOf("BLOBDATA") - 4;
      QCOMPARE(qFromLittleEndian<qint32>(plain.constData() + at), 8);
      // The stream now declares 2147483647 bytes of blob data that it does not contain.
      qToLittleEndian<qint32>(0x7FFFFFFF, plain.data() + at);
      data = Enciphered(plain);
    } else if (case_ == u"longkey") {
      TBCMemData t;
      // A 60-character key field lets the writer store a 51-character key, which the container's
      // 50-character field would refuse.
      t.AddField(ftString, QStringLiteral("itemKey"), 60);
      t.AddField(ftBlob, QStringLiteral("itemData"), 0);
      t.Open();
      t.AppendRecord({QString(51, u'k'), QByteArray("x")});
      data = Enciphered(t.SaveToStream());
    } else if (case_ == u"dupkey")
      data = Enciphered(PlainStream({{QStringLiteral("qldbx"), QByteArray("a")}, {QStringLiteral("QLDBX"), QByteArray("b")}}));
    else if (case_ == u"bigindex")
      data = Enciphered(PlainStream({{QStringLiteral("_index"), IndexXML(QString((1 << 20) + 10, u'x'))}}));
    else if (case_ == u"badindex")
      data = Enciphered(PlainStream({{QStringLiteral("_index"), QByteArray("<index><info>")}}));
    QVERIFY(TraloTest::WriteFile(file, data));
    if (case_ == u"sparse")
      QVERIFY(QFile::resize(file, TTransferFile::MaxFileBytes + 1));
    // The sparse file is too large to read back, so its content is not kept for comparison.
    const QByteArray before = case_ == u"sparse" ? QByteArray() : TraloTest::ReadFile(file);

    TTransferFile f;
    // The old content and info must be gone after the failed load, so a failure still leaves the
    // container empty.
    f.SetContent(QStringLiteral("alt"), QByteArray("alt"));
    f.SetInfo(QStringLiteral("data-type"), QStringLiteral("alt"));
    QVERIFY(!f.LoadFromFile(file));
    QCOMPARE(f.LastError(), error);
    // Table and index are empty; nothing but the file lies in the folder,
    // and the file is as it was.
    QCOMPARE(f.Table().RecordCount(), 0);
    QCOMPARE(f.Info(QStringLiteral("data-type")), QString());
    // No temporary or extracted file may appear beside the input.
    QCOMPARE(QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{QStringLiteral("f.qtransfer")});
    if (case_ != u"sparse")
      QCOMPARE(TraloTest::ReadFile(file), before);
  }

  void KeysNeverNameFiles()
  {
    // A key that looks like a path is only a name in the table.
    const QString dir = TraloTest::SandboxFolder(QStringLiteral("transferfile-path"));
    const QString file = dir + QStringLiteral("/f.qtransfer");
    // The key's text is a relative path leading out of the sandbox folder.
    QVERIFY(TraloTest::WriteFile(file, Enciphered(PlainStream({{QStringLiteral("../../tralo-transfer-entry"), QByteArray("x")}}))));
    TTransferFile f;
    QVERIFY(f.LoadFromFile(file));
    QCOMPARE(f.GetContent(QStringLiteral("../../tralo-transfer-entry")), QByteArray("x"));
    QCOMPARE(f.Info(QStringLiteral("data-type")), QString());
    QCOMPARE(QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{QStringLiteral("f.qtransfer")});
    // The path is resolved from the sandbox folder; nothing may have been created at that place by
    // loading the entry.
    QVERIFY(!QFile::exists(dir + QStringLiteral("/../../tralo-transfer-entry")));
  }
};

TRALO_TEST(TransferFile)
#include "tst_TransferFile.moc"
