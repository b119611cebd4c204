#pragma once
// What the updater's tests share: an installation folder with a stand-in
// program file, the updater's settings, the tests' own publisher key (made
// by openssl), module archives made by Python's zipfile and signed by
// openssl for a module and a build, catalogues, and a dump of the update
// list.
#include "framework/ubfwApplication.h"
#include "framework/ubfwWindows.h"
#include "platform/os/osRegistry.h"
#include "updater/uHTTPConnection.h"
#include "updater/uUpdaterController.h"

#include "tests/fixtures/WebServiceFixture.h"
#include "tests/testmain/TraloTest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>

namespace UpdaterTest {

inline QString Id(int AN) { return QStringLiteral("{6BA7B810-9DAD-11D1-80B4-00C04FD4%1}").arg(AN, 4, 10, QLatin1Char('0')); }

// A folder with a program file "TraloUpdates" (mode 0755) and, unless
// ATarget is false, the target folder "install" beside it; sets the
// command line and the program path.
struct TInstallation
{
  QString Folder;
  QString Program;
  QString Target;

  TInstallation(const QString &AName, const QStringList &ASwitches = {})
  {
    Folder = TraloTest::SandboxFolder(QStringLiteral("updater/") + AName);
    QDir(Folder).removeRecursively();
    QDir().mkpath(Folder + QStringLiteral("/app"));
    Target = Folder + QStringLiteral("/install");
    QDir().mkpath(Target);
    Program = Folder + QStringLiteral("/app/TraloUpdates");
    TraloTest::WriteFile(Program, QByteArray("#!/bin/sh\necho old updater\n"));
    QFile::setPermissions(Program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                       QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                       QFileDevice::ExeOther);
    SetSwitches(QStringList{QStringLiteral("/outputpath=") + Target} + ASwitches);
  }
  void SetSwitches(const QStringList &ASwitches) const
  {
    TbfwWindows::SetCommandLine(QStringList{Program} + ASwitches);
    TbfwWindows::SetMyFilename(Program);
  }
  TUpdaterEnvironment Environment() const { return TUpdaterEnvironment::FromCommandLine(); }
};

inline void WriteSetting(const QString &AName, const QVariant &AValue)
{
  TRegistry Reg(HKEY_CURRENT_USER);
  Reg.OpenKey(bfwApplication().RegistryKeyPath(), true);
  if (AValue.typeId() == QMetaType::Int)
    Reg.WriteInteger(AName, AValue.toInt());
  else
    Reg.WriteString(AName, AValue.toString());
}

inline void DeleteSetting(const QString &AName)
{
  TRegistry Reg(HKEY_CURRENT_USER);
  if (Reg.OpenKey(bfwApplication().RegistryKeyPath(), true))
    Reg.DeleteValue(AName);
}

// An Ed25519 key pair made by openssl: the PEM private key file and the
// public key as the setting "UpdatePublicKey" takes it.
struct TTestKey
{
  QString PrivateFile;
  QByteArray PublicBase64;
};

inline TTestKey MakeKey(const QString &AName)
{
  const QString Pem = TraloTest::NewSandboxFile(QStringLiteral("updater-keys"), AName + QStringLiteral(".pem"));
  TTestKey Key;
  if (TraloTest::RunProgram(QStringLiteral("openssl"), {"genpkey", "-algorithm", "ed25519", "-out", Pem}) != 0)
    return Key;
  QByteArray Der;
  // The DER public key ends with the 32 raw bytes.
  if (TraloTest::RunProgram(QStringLiteral("openssl"), {"pkey", "-in", Pem, "-pubout", "-outform", "DER"}, &Der) != 0 ||
      Der.size() != 44)
    return Key;
  Key.PrivateFile = Pem;
  Key.PublicBase64 = Der.right(32).toBase64();
  return Key;
}

// The publisher key of this test run.
inline const TTestKey &TestKey()
{
  static const TTestKey Key = MakeKey(QStringLiteral("publisher"));
  return Key;
}

// The text a module archive's signature covers, written here as the README
// gives it, with the hash from sha256sum.
inline QByteArray SignedText(const QString &AArchive, const QString &AModule, int ABuild)
{
  QByteArray Sum;
  if (TraloTest::RunProgram(QStringLiteral("sha256sum"), {AArchive}, &Sum) != 0 || Sum.size() < 64)
    return QByteArray();
  return "tralo-update-signature 1\nmodule " + AModule.toLatin1() + "\nbuild " + QByteArray::number(ABuild) +
         "\nsha256 " + Sum.left(64) + "\n";
}

// ASignedText signed by openssl, as the signature file AOut.
inline bool WriteSignatureFile(const QByteArray &ASignedText, const QString &AOut, const TTestKey &AKey = TestKey())
{
  const QString Text = AOut + QStringLiteral(".text"), Raw = AOut + QStringLiteral(".raw");
  if (AKey.PrivateFile.isEmpty() || ASignedText.isEmpty() || !TraloTest::WriteFile(Text, ASignedText) ||
      TraloTest::RunProgram(QStringLiteral("openssl"), {"pkeyutl", "-sign", "-rawin", "-inkey", AKey.PrivateFile,
                                                        "-in", Text, "-out", Raw}) != 0)
    return false;
  const QByteArray Signature = TraloTest::ReadFile(Raw);
  return Signature.size() == 64 &&
         TraloTest::WriteFile(AOut, ASignedText + "signature " + Signature.toBase64() + "\n");
}

// Signs AArchive as build ABuild of AModule into ASignature (AArchive +
// ".sig" when empty), the signature file the fixture server serves.
inline bool SignArchive(const QString &AArchive, const QString &AModule, int ABuild, const TTestKey &AKey = TestKey(),
                        const QString &ASignature = QString())
{
  return WriteSignatureFile(SignedText(AArchive, AModule, ABuild),
                            ASignature.isEmpty() ? AArchive + QStringLiteral(".sig") : ASignature, AKey);
}

// The service on the fixture server (plain http, so unencrypted
// connections are switched on), with no edition code, and the test run's
// publisher key.
inline void UseServer(const TWebServiceFixture &AWeb)
{
  WriteSetting(QStringLiteral("updateserver-host"), QStringLiteral("127.0.0.1"));
  WriteSetting(QStringLiteral("updateserver-port"), AWeb.Port());
  WriteSetting(QStringLiteral("updateserver-scheme"), QStringLiteral("http"));
  WriteSetting(QStringLiteral("UnverschluesselteVerbindung"), 1);
  WriteSetting(QStringLiteral("UpdatePublicKey"), QString::fromLatin1(TestKey().PublicBase64));
  DeleteSetting(QStringLiteral("edition"));
}

// The fixture server as a connection takes it: plain http, allowed.
inline TUpdateServerSettings PlainServer(const TWebServiceFixture &AWeb)
{
  TUpdateServerSettings S;
  S.Scheme = QStringLiteral("http");
  S.Unencrypted = true;
  S.Host = QStringLiteral("127.0.0.1");
  S.Port = AWeb.Port();
  return S;
}

// Makes an archive with Python's zipfile: AEntries "name" -> bytes.
inline bool MakeZip(const QString &AOut, const QList<QPair<QString, QByteArray>> &AEntries,
                    const QStringList &AFlags = {})
{
  QStringList Args{TraloTest::Fixture(QStringLiteral("update_zip.py")), QStringLiteral("make"), AOut};
  Args += AFlags;
  int N = 0;
  for (const auto &E : AEntries) {
    const QString Src = AOut + QStringLiteral(".src%1").arg(++N);
    if (!TraloTest::WriteFile(Src, E.second))
      return false;
    Args << E.first + QLatin1Char('=') + Src;
  }
  QByteArray Err;
  const int Rc = TraloTest::RunProgram(TraloTest::Python3(), Args, nullptr, &Err);
  if (Rc != 0)
    qWarning("%s", Err.constData());
  return Rc == 0;
}

inline bool ExtractWithPython(const QString &AZip, const QString &ADir)
{
  return TraloTest::RunProgram(TraloTest::Python3(), {TraloTest::Fixture(QStringLiteral("update_zip.py")),
                                                      QStringLiteral("extract"), AZip, ADir}) == 0;
}

// The environment of a user whose HOME, XDG folders and TMPDIR all are AHome.
inline QProcessEnvironment HomeEnvironment(const QString &AHome)
{
  QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
  for (const char *Var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                          "XDG_RUNTIME_DIR", "TMPDIR"})
    Env.insert(QString::fromLatin1(Var), AHome);
  Env.remove(QStringLiteral("XDG_CONFIG_DIRS"));
  return Env;
}

// Runs AProgram in AEnv, as the unprivileged user nobody (setpriv) when
// AAsNobody; its exit code, -1 when it crashed or did not end within two
// minutes. AOut gets what it printed.
inline int RunProgramAs(bool AAsNobody, const QString &AProgram, const QStringList &AArgs,
                        const QProcessEnvironment &AEnv, QByteArray *AOut = nullptr)
{
  QProcess P;
  P.setProcessEnvironment(AEnv);
  if (AAsNobody)
    P.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                   QStringLiteral("--clear-groups"), QStringLiteral("--"), AProgram} +
                                           AArgs);
  else
    P.start(AProgram, AArgs);
  if (!P.waitForFinished(120000)) {
    P.kill();
    P.waitForFinished();
    return -1;
  }
  if (AOut)
    *AOut = P.readAllStandardOutput();
  if (P.exitStatus() != QProcess::NormalExit)
    return -1;
  if (P.exitCode() != 0)
    qWarning("%s", P.readAllStandardError().constData());
  return P.exitCode();
}

// Every file below AFolder: relative path -> bytes.
inline QMap<QString, QByteArray> Files(const QString &AFolder)
{
  QMap<QString, QByteArray> R;
  QDirIterator It(AFolder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (It.hasNext()) {
    const QString F = It.next();
    R.insert(QDir(AFolder).relativeFilePath(F), TraloTest::ReadFile(F));
  }
  return R;
}

// Every entry below AFolder with its hash (TraloTest::FolderHashes).
inline QMap<QString, QString> Hashes(const QString &AFolder) { return TraloTest::FolderHashes(AFolder); }

// A catalogue: AProducts is the text inside "products", AModules the module
// details "id|build|title".
inline QString Catalogue(const QString &AProducts, const QStringList &AModules)
{
  QString Details;
  for (const QString &M : AModules) {
    const QStringList P = M.split(QLatin1Char('|'));
    Details += QStringLiteral("<module id=\"%1\"><build>%2</build><title>%3</title></module>")
                   .arg(P.value(0), P.value(1), P.value(2));
  }
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<traloupdates><products>") + AProducts +
         QStringLiteral("</products><modules>") + Details + QStringLiteral("</modules></traloupdates>");
}

// A product element with its module entries "id" or "id:optional".
inline QString Product(const QString &AId, const QString &ATitle, const QStringList &AModules,
                       const QString &AState = QStringLiteral("0"))
{
  QString M;
  for (const QString &E : AModules) {
    const QStringList P = E.split(QLatin1Char(':'));
    M += P.size() > 1 ? QStringLiteral("<module id=\"%1\" optional=\"%2\"/>").arg(P[0], P[1])
                      : QStringLiteral("<module id=\"%1\"/>").arg(P[0]);
  }
  return QStringLiteral("<product id=\"%1\" state=\"%2\"><title>%3</title><modules>%4</modules></product>")
      .arg(AId, AState, ATitle, M);
}

// The update list as indented lines "typ title aktion [installed>available]".
inline QStringList Dump(TUpdaterController &AController)
{
  TMemTable &Q = AController.qUpdates();
  QHash<int, int> Depth;
  QStringList Lines;
  for (Q.First(); !Q.Eof(); Q.Next()) {
    const int Id = Q.FieldByName(QStringLiteral("ID")).AsInteger();
    const int Parent = Q.FieldByName(QStringLiteral("FkParent")).AsInteger();
    const int D = Parent == 0 ? 0 : Depth.value(Parent) + 1;
    Depth.insert(Id, D);
    const int Typ = Q.FieldByName(QStringLiteral("FkTyp")).AsInteger();
    QString L = QString(D * 2, QLatin1Char(' ')) + QString::number(Typ) + QLatin1Char(' ') +
                Q.FieldByName(QStringLiteral("Bezeichnung")).AsString() + QLatin1Char(' ') +
                Q.FieldByName(QStringLiteral("Aktion")).AsString();
    if (Typ == 3)
      L += QStringLiteral(" %1>%2")
               .arg(Q.FieldByName(QStringLiteral("VersionInstalliert")).AsInteger())
               .arg(Q.FieldByName(QStringLiteral("VersionVerfuegbar")).AsInteger());
    Lines << L;
  }
  return Lines;
}

// The Aktion of the module row titled ATitle; -1 when there is none.
inline int AktionOf(TUpdaterController &AController, const QString &ATitle)
{
  TMemTable &Q = AController.qUpdates();
  for (Q.First(); !Q.Eof(); Q.Next())
    if (Q.FieldByName(QStringLiteral("FkTyp")).AsInteger() == 3 &&
        Q.FieldByName(QStringLiteral("Bezeichnung")).AsString() == ATitle)
      return Q.FieldByName(QStringLiteral("Aktion")).AsInteger();
  return -1;
}

// Module archive requests the server got (not their signatures).
inline int ModuleRequests(const TWebServiceFixture &AWeb)
{
  int N = 0;
  for (const TWebServiceRequest &R : AWeb.Requests())
    N += R.Path.startsWith(QLatin1String("/module?")) ? 1 : 0;
  return N;
}

} // namespace UpdaterTest
