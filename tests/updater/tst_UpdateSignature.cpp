// Signed updates: only an archive signed by the publisher's key is
// unpacked; any other leaves the installation byte for byte as it was. The
// tests sign with their own key pair made by openssl, and the signing tool's
// signatures are checked by openssl.
#include "framework/ubfwInternet.h"
#include "framework/ubfwMessages.h"
#include "updater/uTraloInstallation.h"
#include "updater/uUpdateSignature.h"

#include "UpdaterTestSupport.h"

using namespace UpdaterTest;

class UpdateSignature : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    SetTraloUpdatesIdentity();
    bfwInternet().SetTransferTimeout(1000);
    QVERIFY(!TestKey().PrivateFile.isEmpty());
  }
  void cleanup()
  {
    TbfwWindows::SetCommandLine(QCoreApplication::arguments());
    TbfwWindows::SetMyFilename(QString());
  }

  void onlySignedArchivesInstall_data()
  {
    QTest::addColumn<QString>("signature");
    QTest::addColumn<bool>("installs");
    QTest::newRow("signed") << "signed" << true;
    QTest::newRow("unsigned") << "none" << false;
    QTest::newRow("another key") << "other key" << false;
    QTest::newRow("signature over other bytes") << "other bytes" << false;
    QTest::newRow("signature cut short") << "short" << false;
    QTest::newRow("signature too long") << "long" << false;
    QTest::newRow("no key setting: the built-in key") << "built-in" << false;
    QTest::newRow("a key setting that is no key") << "bad setting" << false;
  }

  void onlySignedArchivesInstall()
  {
    QFETCH(QString, signature);
    QFETCH(bool, installs);
    TWebServiceFixture Web;
    QVERIFY(Web.Start());
    UseServer(Web);
    TInstallation Inst(QStringLiteral("sign-") + QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(TraloTest::WriteFile(Inst.Target + QStringLiteral("/TraloCalculation"), QByteArray("#!/bin/sh\necho alt\n")));
    QVERIFY(TraloTest::WriteFile(Inst.Target + QStringLiteral("/lib/daten.txt"), QByteArray("alte Daten")));
    QVERIFY(TraloTest::WriteFile(Inst.Target + QStringLiteral("/liesmich.txt"), QByteArray("bleibt")));

    const QString Zip = Inst.Folder + QStringLiteral("/modul.zip");
    const QByteArray Script("#!/bin/sh\necho fremd\n");
    QVERIFY(MakeZip(Zip, {{QStringLiteral("TraloCalculation"), Script},
                          {QStringLiteral("lib/daten.txt"), QByteArray("neue Daten")},
                          {QStringLiteral("neu.txt"), QByteArray("dazu")}},
                    {QStringLiteral("--deflate")}));
    const QString Sig = Zip + QStringLiteral(".sig");
    if (signature == QLatin1String("none")) {
      QVERIFY(QFile::remove(Sig));
    } else if (signature == QLatin1String("other key")) {
      const TTestKey Other = MakeKey(QStringLiteral("other"));
      QVERIFY(SignFile(Zip, Other));
    } else if (signature == QLatin1String("other bytes")) {
      const QString Elsewhere = Inst.Folder + QStringLiteral("/anderes.zip");
      QVERIFY(MakeZip(Elsewhere, {{QStringLiteral("TraloCalculation"), QByteArray("#!/bin/sh\necho anders\n")}}));
      QVERIFY(QFile::remove(Sig));
      QVERIFY(QFile::copy(Elsewhere + QStringLiteral(".sig"), Sig));
    } else if (signature == QLatin1String("short")) {
      QVERIFY(TraloTest::WriteFile(Sig, TraloTest::ReadFile(Sig).left(63)));
    } else if (signature == QLatin1String("long")) {
      QVERIFY(TraloTest::WriteFile(Sig, TraloTest::ReadFile(Sig) + QByteArray(1, '\0')));
    } else if (signature == QLatin1String("built-in")) {
      DeleteSetting(QStringLiteral("UpdatePublicKey"));
      QCOMPARE(TUpdateSignature::PublicKey(), TUpdateSignature::BuiltInPublicKey());
      QCOMPARE(TUpdateSignature::PublicKey().size(), 32);
    } else if (signature == QLatin1String("bad setting")) {
      WriteSetting(QStringLiteral("UpdatePublicKey"), QString::fromLatin1(TestKey().PublicBase64.left(40)));
    }
    const QString M = Id(51);
    QVERIFY(Web.SetPlan(QJsonObject{{"catalogue", Catalogue(Product(Id(1), "Produkt", {M}), {M + "|7|Modul A"})},
                                    {"modules", QJsonObject{{M, QJsonObject{{"file", Zip}}}}}}));

    TbfwRecordingMessageHandler Messages;
    TUpdaterController C(Inst.Environment());
    C.InstallationXML().RegisterProduct(Id(1));
    C.InstallationXML().RegisterModule(M, 5);
    C.CheckForUpdates();
    QCOMPARE(C.UpdateCount(), 1);
    const QMap<QString, QString> Before = Hashes(Inst.Target);
    C.InstallUpdates();

    QStringList Boxes;
    for (const TbfwQuestion &Q : Messages.Questions)
      Boxes << Q.Content;
    TMemTable &Q = C.qUpdates();
    QVERIFY(Q.Locate(QStringLiteral("ModuleID"), M, loCaseInsensitive));
    if (installs) {
      QCOMPARE(Q.FieldByName(QStringLiteral("Aktion")).AsInteger(), 100);
      QCOMPARE(C.InstallationXML().GetModuleBuildInstalled(M), 7);
      QCOMPARE(TraloTest::ReadFile(Inst.Target + QStringLiteral("/TraloCalculation")), Script);
      QCOMPARE(TraloTest::ReadFile(Inst.Target + QStringLiteral("/neu.txt")), QByteArray("dazu"));
      QCOMPARE(Boxes, QStringList{QStringLiteral("Alle Updates wurden erfolgreich installiert")});
      return;
    }
    const QString Reason = QStringLiteral("Das Update Modul A ist nicht signiert oder die Signatur ist ungültig.");
    QCOMPARE(Q.FieldByName(QStringLiteral("Aktion")).AsInteger(), 200);
    QCOMPARE(Q.FieldByName(QStringLiteral("Fehler")).AsString(), Reason);
    QCOMPARE(C.InstallationXML().GetModuleBuildInstalled(M), 5);
    QCOMPARE(Boxes, (QStringList{Reason, QStringLiteral("Beim Update sind 1 Fehler aufgetreten")}));
    QCOMPARE(Messages.Questions[0].DlgType, mtError);
    QCOMPARE(C.StatusCaption(), QStringLiteral("             Beim Update sind 1 Fehler aufgetreten"));
    // The archive came, was refused, and nothing of it is in the folder.
    QCOMPARE(ModuleRequests(Web), 1);
    QMap<QString, QString> After = Hashes(Inst.Target);
    QCOMPARE(After, Before);
  }

  // The signing tool, with a PEM key as openssl writes it and with the raw
  // 32 bytes: openssl accepts its signatures, and so does the updater's
  // check with the key "--public" prints.
  void signingTool_data()
  {
    QTest::addColumn<bool>("raw");
    QTest::newRow("PEM key") << false;
    QTest::newRow("raw key") << true;
  }

  void signingTool()
  {
    QFETCH(bool, raw);
    const TTestKey Key = MakeKey(QStringLiteral("tool"));
    QVERIFY(!Key.PrivateFile.isEmpty());
    QString KeyFile = Key.PrivateFile;
    if (raw) {
      // The raw private key: the last 32 bytes of the DER key.
      QByteArray Der;
      QCOMPARE(TraloTest::RunProgram(QStringLiteral("openssl"), {"pkey", "-in", Key.PrivateFile, "-outform", "DER"}, &Der), 0);
      KeyFile = TraloTest::NewSandboxFile(QStringLiteral("updater-keys"), QStringLiteral("tool.raw"));
      QVERIFY(TraloTest::WriteFile(KeyFile, Der.right(32)));
    }
    const QString Archive = TraloTest::NewSandboxFile(QStringLiteral("update-sign"), QStringLiteral("a.zip"));
    QVERIFY(MakeZip(Archive, {{QStringLiteral("a.txt"), QByteArray("Inhalt")}}));
    QVERIFY(QFile::remove(Archive + QStringLiteral(".sig")));

    QByteArray Out, Err;
    QCOMPARE(TraloTest::RunProgram(QStringLiteral(TRALO_UPDATE_SIGN), {KeyFile, Archive}, &Out, &Err), 0);
    const QByteArray Signature = TraloTest::ReadFile(Archive + QStringLiteral(".sig"));
    QCOMPARE(Signature.size(), 64);
    const QString Pub = TraloTest::NewSandboxFile(QStringLiteral("update-sign"), QStringLiteral("pub.pem"));
    QCOMPARE(TraloTest::RunProgram(QStringLiteral("openssl"), {"pkey", "-in", Key.PrivateFile, "-pubout", "-out", Pub}), 0);
    QCOMPARE(TraloTest::RunProgram(QStringLiteral("openssl"), {"pkeyutl", "-verify", "-pubin", "-inkey", Pub, "-rawin",
                                                               "-in", Archive, "-sigfile", Archive + QStringLiteral(".sig")}),
             0);
    QCOMPARE(TraloTest::RunProgram(QStringLiteral(TRALO_UPDATE_SIGN), {QStringLiteral("--public"), KeyFile}, &Out), 0);
    QCOMPARE(Out.trimmed(), Key.PublicBase64);
    const QByteArray Public = TUpdateSignature::DecodeKey(Out);
    QVERIFY(TUpdateSignature::VerifyFile(Archive, Signature, Public));
    // One byte more and the signature no longer holds.
    QVERIFY(!TUpdateSignature::Verify(TraloTest::ReadFile(Archive) + "x", Signature, Public));

    // A key file that is no key signs nothing.
    const QString Junk = TraloTest::NewSandboxFile(QStringLiteral("update-sign"), QStringLiteral("junk.key"));
    QVERIFY(TraloTest::WriteFile(Junk, QByteArray("kein Schlüssel")));
    QVERIFY(QFile::remove(Archive + QStringLiteral(".sig")));
    QCOMPARE(TraloTest::RunProgram(QStringLiteral(TRALO_UPDATE_SIGN), {Junk, Archive}), 1);
    QVERIFY(!QFile::exists(Archive + QStringLiteral(".sig")));
  }
};

TRALO_TEST(UpdateSignature)
#include "tst_UpdateSignature.moc"
