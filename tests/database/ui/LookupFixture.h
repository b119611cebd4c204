#pragma once
// A calculation database for the lookup controls: persons whose names test
// German order, umlauts, an apostrophe and a percent sign, and rows with a
// money column. Every statement the connection runs is recorded (its text
// as prepared, without bound values) through sqlite3_trace_v2, so a test
// can show that what the user typed never became part of an SQL text.
#include "database/ubfwSQLiteDataModule.h"
#include "framework/ubfwConnectionString.h"
#include "tests/testmain/TraloTest.h"

#include <QFile>
#include <QStringList>
#include <QVariantHash>
#include <sqlite3.h>

namespace LookupTest {

struct TPerson
{
  int ID;
  const char *Name;
  const char *Vorname;
  const char *PLZOrt;
};

// In German order: digits first, "ue" before "ü", umlauts with their base letter.
inline const QList<TPerson> &Persons()
{
  static const QList<TPerson> persons{
      {11, "100% Sauber", nullptr, "8000 Zürich"}, {12, "Meier", "Hans", "3000 Bern"},
      {13, "Mueller", nullptr, "4000 Basel"},      {14, "Müller", "Anna", "8000 Zürich"},
      {15, "Mutter", nullptr, "6000 Luzern"},      {16, "O'Brien", "Pat", "1000 Lausanne"},
  };
  return persons;
}

class TLookupFixture
{
public:
  TbfwSQLiteDataModule Data;
  QStringList Statements;

  ~TLookupFixture()
  {
    if (Data.Connected())
      sqlite3_trace_v2(Data.DB().Handle(), 0, nullptr, nullptr);
  }

  // A new calculation database in the sandbox, filled, with the recording on.
  bool Open(const QString &AName)
  {
    const QString file = TraloTest::NewSandboxFile(QStringLiteral("lookup"), AName);
    QFile::remove(TbfwSQLiteDataModule::LockFileName(file));
    Data.SetDatabaseStructure(dsTraloCalculation);
    Data.SetSilentProgress(true);
    TbfwDBConnectionString c;
    c.SetProvider(cspACRFile);
    c.SetFilename(file);
    if (Data.CreateDatabaseLocal(file) != 0 || !Data.Connect(c.SaveToString(false)))
      return Fail(Data.LastErrorMsg());
    const QVariant anrede = Data.DB().QueryValue(QStringLiteral("SELECT MIN(AnredeID) FROM tAnrede"));
    const QVariant format = Data.DB().QueryValue(QStringLiteral("SELECT MIN(AdressformatID) FROM tAdressformat"));
    for (const TPerson &p : Persons()) {
      const QVariantList values{p.ID,
                                anrede.isValid() ? anrede : QVariant(1),
                                format.isValid() ? format : QVariant(1),
                                QString::fromUtf8(p.Name),
                                p.Vorname ? QVariant(QString::fromUtf8(p.Vorname)) : QVariant(),
                                QString::fromUtf8(p.PLZOrt),
                                p.ID};
      if (!Data.RunCommand(QStringLiteral("INSERT INTO tPerson (PersonID, FkAnrede, FkAdressformat, Name, Vorname, "
                                          "PLZOrt, LogLocked, FkStandardAdresse, HoralisID, LogVersion) "
                                          "VALUES (?, ?, ?, ?, ?, ?, 0, 0, ?, 1)"),
                           values))
        return Fail(Data.LastErrorMsg());
    }
    // Money rows: additional-work types with a price.
    const QList<QPair<QString, double>> prices{
        {QStringLiteral("Fenster innen"), 1250.5}, {QStringLiteral("Fenster aussen"), 80}, {QStringLiteral("Abc-Reinigung"), 1250.5}};
    for (const auto &p : prices)
      if (!Data.RunCommand(QStringLiteral("INSERT INTO tObjektVertragRaumZusatzTyp (orztFkArt, orztBezeichnung, "
                                          "orztEinzelpreis) VALUES (1, ?, ?)"),
                           {p.first, p.second}))
        return Fail(Data.LastErrorMsg());
    sqlite3_trace_v2(Data.DB().Handle(), SQLITE_TRACE_STMT, &Trace, this);
    return true;
  }

  // The first recorded statement that holds one of AMarkers (with regard to
  // case), or an empty text.
  QString StatementHolding(const QStringList &AMarkers) const
  {
    for (const QString &s : Statements)
      for (const QString &m : AMarkers)
        if (s.contains(m))
          return s;
    return QString();
  }

  QString LastError;

private:
  bool Fail(const QString &AMsg)
  {
    LastError = AMsg;
    return false;
  }

  static int Trace(unsigned AType, void *AContext, void *AStatement, void *)
  {
    if (AType == SQLITE_TRACE_STMT) {
      auto *self = static_cast<TLookupFixture *>(AContext);
      const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(AStatement));
      self->Statements << QString::fromUtf8(sql ? sql : "");
    }
    return 0;
  }
};

} // namespace LookupTest
