// Signed updates: only an archive signed by the publisher's key for its
// module and build is unpacked; any other, a genuine one of another build or
// module included, leaves the installation byte for byte as it was. The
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

  // Each row serves the module's archive with another signature file; only
  // a genuine signature for this module, this build and these bytes lets it
  // in, and a refused one leaves every file's hash as it was.
  void onlySignedArchivesInstall_data()
  {
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QString>("reason"); // empty: installs
    const QString NotSigned = QStringLiteral("Das Update Modul A ist nicht signiert oder die Signatur ist ungültig.");
    QTest::newRow("signed") << "signed" << "";
    QTest::newRow("signed by update-sign") << "tool" << "";
    QTest::newRow("unsigned") << "none" << NotSigned;
    QTest::newRow("another key") << "other key" << NotSigned;
    QTest::newRow("another archive of the same build") << "other bytes" << NotSigned;
    QTest::newRow("signature cut short") << "short" << NotSigned;
    QTest::newRow("a line too many") << "long" << NotSigned;
    QTest::newRow("text changed to the offered build") << "altered" << NotSigned;
    QTest::newRow("module id in lower case") << "lower case" << NotSigned;
    QTest::newRow("no key setting: the built-in key") << "built-in" << NotSigned;
    QTest::newRow("a key setting that is no key") << "bad setting" << NotSigned;
    QTest::newRow("old build offered as newer")
        << "build 3" << "Das Update Modul A ist für Build 3 signiert, angeboten wird Build 7. Es wird nicht installiert.";
    QTest::newRow("another module's archive")
        << "other module" << "Das Update Modul A ist für ein anderes Modul signiert und wird nicht installiert.";
  }

  void onlySignedArchivesInstall()
  {
    QFETCH(QString, signature);
    QFETCH(QString, reason);
    TWebServiceFixture Web;
    QVERIFY(Web.Start());
    UseServer(Web);
    TInstallation Inst(QStringLiteral("sign-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
    QVERIFY(TraloTest::WriteFile(Inst.Target + QStringLiteral("/TraloCalculation"), QByteArray("#!/bin/sh\necho alt\n")));
    QVERIFY(TraloTest::WriteFile(Inst.Target + QStringLiteral("/lib/daten.txt"), QByteArray("alte Daten")));
    QVERIFY(TraloTest::WriteFile(Inst.Target + QStringLiteral("/liesmich.txt"), QByteArray("bleibt")));

    const QString M = Id(51);
    const QString Zip = Inst.Folder + QStringLiteral("/modul.zip");
    const QString Sig = Zip + QStringLiteral(".sig");
    const QByteArray Script("#!/bin/sh\necho fremd\n");
    QVERIFY(MakeZip(Zip, {{QStringLiteral("TraloCalculation"), Script},
                          {QStringLiteral("lib/daten.txt"), QByteArray("neue Daten")},
                          {QStringLiteral("neu.txt"), QByteArray("dazu")}},
                    {QStringLiteral("--deflate")}));
    if (signature == QLatin1String("tool")) {
      QCOMPARE(TraloTest::RunProgram(TraloTest::Path(TRALO_UPDATE_SIGN), {TestKey().PrivateFile, M, "7", Zip}), 0);
    } else if (signature == QLatin1String("build 3")) {
      QVERIFY(SignArchive(Zip, M, 3));
    } else if (signature == QLatin1String("other module")) {
      QVERIFY(SignArchive(Zip, Id(52), 7));
    } else if (signature == QLatin1String("other key")) {
      QVERIFY(SignArchive(Zip, M, 7, MakeKey(QStringLiteral("other"))));
    } else if (signature == QLatin1String("other bytes")) {
      const QString Elsewhere = Inst.Folder + QStringLiteral("/anderes.zip");
      QVERIFY(MakeZip(Elsewhere, {{QStringLiteral("TraloCalculation"), QByteArray("#!/bin/sh\necho anders\n")}}));
      QVERIFY(SignArchive(Elsewhere, M, 7, TestKey(), Sig));
    } else if (signature == QLatin1String("lower case")) {
      QByteArray Text = SignedText(Zip, M, 7);
      Text.replace(M.toLatin1(), M.toLower().toLatin1());
      QVERIFY(WriteSignatureFile(Text, Sig));
    } else if (signature != QLatin1String("none")) {
      QVERIFY(SignArchive(Zip, M, signature == QLatin1String("altered") ? 3 : 7));
    }
    if (signature == QLatin1String("short")) {
      QByteArray File = TraloTest::ReadFile(Sig);
      QVERIFY(TraloTest::WriteFile(Sig, File.left(File.size() - 5) + "\n"));
    } else if (signature == QLatin1String("long")) {
      QVERIFY(TraloTest::WriteFile(Sig, TraloTest::ReadFile(Sig) + "build 7\n"));
    } else if (signature == QLatin1String("altered")) {
      QVERIFY(TraloTest::WriteFile(Sig, TraloTest::ReadFile(Sig).replace("\nbuild 3\n", "\nbuild 7\n")));
    } else if (signature == QLatin1String("built-in")) {
      DeleteSetting(QStringLiteral("UpdatePublicKey"));
      QCOMPARE(TUpdateSignature::PublicKey(), TUpdateSignature::BuiltInPublicKey());
      QCOMPARE(TUpdateSignature::PublicKey().size(), 32);
    } else if (signature == QLatin1String("bad setting")) {
      WriteSetting(QStringLiteral("UpdatePublicKey"), QString::fromLatin1(TestKey().PublicBase64.left(40)));
    }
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
    if (reason.isEmpty()) {
      QCOMPARE(Q.FieldByName(QStringLiteral("Aktion")).AsInteger(), 100);
      QCOMPARE(C.InstallationXML().GetModuleBuildInstalled(M), 7);
      QCOMPARE(TraloTest::ReadFile(Inst.Target + QStringLiteral("/TraloCalculation")), Script);
      QCOMPARE(TraloTest::ReadFile(Inst.Target + QStringLiteral("/neu.txt")), QByteArray("dazu"));
      QCOMPARE(Boxes, QStringList{QStringLiteral("Alle Updates wurden erfolgreich installiert")});
      return;
    }
    QCOMPARE(Q.FieldByName(QStringLiteral("Aktion")).AsInteger(), 200);
    QCOMPARE(Q.FieldByName(QStringLiteral("Fehler")).AsString(), reason);
    QCOMPARE(C.InstallationXML().GetModuleBuildInstalled(M), 5);
    QCOMPARE(Boxes, (QStringList{reason, QStringLiteral("Beim Update sind 1 Fehler aufgetreten")}));
    QCOMPARE(Messages.Questions[0].DlgType, mtError);
    QCOMPARE(C.StatusCaption(), QStringLiteral("             Beim Update sind 1 Fehler aufgetreten"));
    // The archive came, was refused, and nothing of it is in the folder.
    QCOMPARE(ModuleRequests(Web), 1);
    QMap<QString, QString> After = Hashes(Inst.Target);
    QCOMPARE(After, Before);
  }

  // A build older than the registered one: refused before it is fetched
  // when the register moved on after the check (another run installed a
  // newer build); on "Diese Modul erneut installieren" installed only once
  // the user said "Ja" to replacing the installed build, and only in place
  // of that build.
  void olderBuildOnlyOnReinstall_data()
  {
    QTest::addColumn<int>("registered");  // before the check
    QTest::addColumn<int>("answer");      // to the question; 0: no reinstall chosen
    QTest::addColumn<int>("registeredAfter"); // before the run; 0: as it was
    QTest::addColumn<bool>("installed");
    QTest::newRow("newer build registered after the check") << 5 << 0 << 9 << false;
    QTest::newRow("reinstall, Ja") << 9 << mrYes << 0 << true;
    QTest::newRow("reinstall, Nein") << 9 << mrNo << 0 << false;
    QTest::newRow("reinstall, the question closed") << 9 << mrCancel << 0 << false;
    QTest::newRow("reinstall, Ja, then another build registered") << 9 << mrYes << 10 << false;
  }

  void olderBuildOnlyOnReinstall()
  {
    QFETCH(int, registered);
    QFETCH(int, answer);
    QFETCH(int, registeredAfter);
    QFETCH(bool, installed);
    TWebServiceFixture Web;
    QVERIFY(Web.Start());
    UseServer(Web);
    TInstallation Inst(QStringLiteral("older-%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
    QVERIFY(TraloTest::WriteFile(Inst.Target + QStringLiteral("/a.txt"), QByteArray("Build 9")));
    const QString M = Id(53);
    const QString Zip = Inst.Folder + QStringLiteral("/modul.zip");
    QVERIFY(MakeZip(Zip, {{QStringLiteral("a.txt"), QByteArray("Build 7")}}));
    QVERIFY(SignArchive(Zip, M, 7));
    QVERIFY(Web.SetPlan(QJsonObject{{"catalogue", Catalogue(Product(Id(1), "Produkt", {M}), {M + "|7|Modul B"})},
                                    {"modules", QJsonObject{{M, QJsonObject{{"file", Zip}}}}}}));

    TbfwRecordingMessageHandler Messages;
    TUpdaterController C(Inst.Environment());
    C.InstallationXML().RegisterProduct(Id(1));
    C.InstallationXML().RegisterModule(M, registered);
    C.CheckForUpdates();
    QCOMPARE(C.UpdateCount(), registered < 7 ? 1 : 0);
    QVERIFY(C.qUpdates().Locate(QStringLiteral("ModuleID"), M, loCaseInsensitive));
    if (answer != 0) {
      // The row tells that an older build is offered.
      QCOMPARE(C.CurrentRowStatusText(),
               QStringLiteral("Modul B: installiert ist Build 9, angeboten wird der ältere Build 7"));
      QVERIFY(C.CanReinstallCurrent());
      Messages.AddAnswer(answer);
      C.ReinstallCurrent();
      QCOMPARE(Messages.Questions.size(), 1);
      const TbfwQuestion &Q = Messages.Questions.first();
      QCOMPARE(Q.Content, QStringLiteral("Build 7 ersetzt den installierten Build 9. Wollen Sie Modul B wirklich auf "
                                         "diesen älteren Build zurücksetzen?"));
      QCOMPARE(Q.DefaultResult, mrNo);
      QCOMPARE(Q.Buttons.size(), 2);
      Messages.Questions.clear();
      const bool Chosen = answer == mrYes;
      QCOMPARE(AktionOf(C, QStringLiteral("Modul B")), Chosen ? 2 : 1);
      QCOMPARE(C.UpdateCount(), Chosen ? 1 : 0);
      QCOMPARE(C.InstallEnabled(), Chosen);
      if (!Chosen) {
        QCOMPARE(ModuleRequests(Web), 0);
        return;
      }
    }
    if (registeredAfter != 0)
      TTraloInstallationXML(Inst.Target).RegisterModule(M, registeredAfter);
    const QMap<QString, QString> Before = Hashes(Inst.Target);
    C.InstallUpdates();

    if (installed) {
      QCOMPARE(AktionOf(C, QStringLiteral("Modul B")), 100);
      QCOMPARE(C.InstallationXML().GetModuleBuildInstalled(M), 7);
      QCOMPARE(TraloTest::ReadFile(Inst.Target + QStringLiteral("/a.txt")), QByteArray("Build 7"));
      return;
    }
    const int Now = C.InstallationXML().GetModuleBuildInstalled(M);
    QCOMPARE(Now, registeredAfter);
    const QString Reason = QStringLiteral("Das Update Modul B (Build 7) ist älter als der installierte Build %1 und "
                                          "wird nicht installiert.")
                               .arg(Now);
    QCOMPARE(AktionOf(C, QStringLiteral("Modul B")), 200);
    QCOMPARE(C.qUpdates().FieldByName(QStringLiteral("Fehler")).AsString(), Reason);
    QCOMPARE(Messages.Questions.first().Content, Reason);
    QCOMPARE(ModuleRequests(Web), 0);
    QCOMPARE(Hashes(Inst.Target), Before);
  }

  // The signing tool, with a PEM key as openssl writes it and with the raw
  // 32 bytes: its file is the text the README describes and the signature
  // line, openssl accepts the signature over that text, and the key
  // "--public" prints is the one that checks it.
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
    const QString SigFile = Archive + QStringLiteral(".sig");
    QVERIFY(MakeZip(Archive, {{QStringLiteral("a.txt"), QByteArray("Inhalt")}}));
    QFile::remove(SigFile);
    const QString M = Id(54);

    QByteArray Out, Err;
    // The module id as the catalogue may spell it: the file has the registry form.
    QCOMPARE(TraloTest::RunProgram(TraloTest::Path(TRALO_UPDATE_SIGN), {KeyFile, M.toLower(), "12", Archive}, &Out, &Err), 0);
    const QByteArray File = TraloTest::ReadFile(SigFile);
    const QByteArray Text = SignedText(Archive, M, 12);
    QVERIFY(File.startsWith(Text));
    QVERIFY(File.mid(Text.size()).startsWith("signature ") && File.endsWith('\n'));
    const QByteArray Signature = QByteArray::fromBase64(File.mid(Text.size() + 10).chopped(1));
    QCOMPARE(Signature.size(), 64);
    const QString Dir = QFileInfo(Archive).absolutePath();
    QVERIFY(TraloTest::WriteFile(Dir + QStringLiteral("/signed.txt"), Text));
    QVERIFY(TraloTest::WriteFile(Dir + QStringLiteral("/signature.bin"), Signature));
    const QString Pub = Dir + QStringLiteral("/pub.pem");
    QCOMPARE(TraloTest::RunProgram(QStringLiteral("openssl"), {"pkey", "-in", Key.PrivateFile, "-pubout", "-out", Pub}), 0);
    QCOMPARE(TraloTest::RunProgram(QStringLiteral("openssl"), {"pkeyutl", "-verify", "-pubin", "-inkey", Pub, "-rawin",
                                                               "-in", Dir + QStringLiteral("/signed.txt"), "-sigfile",
                                                               Dir + QStringLiteral("/signature.bin")}),
             0);
    QCOMPARE(TraloTest::RunProgram(TraloTest::Path(TRALO_UPDATE_SIGN), {QStringLiteral("--public"), KeyFile}, &Out), 0);
    QCOMPARE(Out.trimmed(), Key.PublicBase64);
    const QByteArray Public = TUpdateSignature::DecodeKey(Out);
    QCOMPARE(TUpdateSignature::CheckArchive(Archive, File, M, 12, Public), scOk);
    // Another build, another module, one byte more: no longer this signature.
    QCOMPARE(TUpdateSignature::CheckArchive(Archive, File, M, 13, Public), scOtherBuild);
    QCOMPARE(TUpdateSignature::CheckArchive(Archive, File, Id(55), 12, Public), scOtherModule);
    QVERIFY(TraloTest::WriteFile(Archive, TraloTest::ReadFile(Archive) + "x"));
    QCOMPARE(TUpdateSignature::CheckArchive(Archive, File, M, 12, Public), scNotSigned);

    // What is no key, no module id or no build signs nothing.
    const QString Junk = TraloTest::NewSandboxFile(QStringLiteral("update-sign"), QStringLiteral("junk.key"));
    QVERIFY(TraloTest::WriteFile(Junk, QByteArray("kein Schlüssel")));
    QVERIFY(QFile::remove(SigFile));
    QCOMPARE(TraloTest::RunProgram(TraloTest::Path(TRALO_UPDATE_SIGN), {Junk, M, "12", Archive}), 1);
    for (const QStringList &Bad : {QStringList{"Modul", "12"}, QStringList{M, "0"}, QStringList{M, "012"},
                                   QStringList{M, "-3"}, QStringList{M, "12a"}})
      QCOMPARE(TraloTest::RunProgram(TraloTest::Path(TRALO_UPDATE_SIGN), {KeyFile, Bad[0], Bad[1], Archive}), 2);
    // The old form, key and archives only, is no longer taken.
    QCOMPARE(TraloTest::RunProgram(TraloTest::Path(TRALO_UPDATE_SIGN), {KeyFile, Archive}), 2);
    QVERIFY(!QFile::exists(SigFile));
  }
};

TRALO_TEST(UpdateSignature)
#include "tst_UpdateSignature.moc"
