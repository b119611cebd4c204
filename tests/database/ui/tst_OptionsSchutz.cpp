// The access-protection page on a real calculation database: what sqlite3
// finds in tRegistry after each save, what the next connection asks, the
// placeholder, and the branding option of an open quote.
#include "database/ui/uOptionsSchutz.h"

#include "database/uObjektVertragBL.h"
#include "database/uOptionsSchutzContext.h"
#include "database/ubfwOptionsStorageDB.h"
#include "framework/ubfwMessages.h"
#include "framework/ui/ubfwOptionsFrames.h"
#include "tests/database/CalcDatabaseFixture.h"
#include "tests/fixtures/sqlite/SQLiteTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>

namespace {

// Name of the sandbox folder that holds each test's copy of the database.
const QString kFolder = QStringLiteral("optionsschutz");

// Runs the SQL through the sqlite3 program on the file; the output is text, with "|" between
// columns and an empty string when no row matches.
QString Sqlite3(const QString &AFile, const QString &ASQL) { return SQLiteTest::Sqlite3Script(AFile, ASQL); }

// The password row is category 6, key 1 of tRegistry; the checks expect its type and its stored
// text.
QString StoredSQL() { return QStringLiteral("SELECT regType, regString FROM tRegistry WHERE regCategory = 6 AND regKey = 1"); }

// As typed (keyClicks knows no characters beyond ASCII).
void Type(QLineEdit *AEdit, const QString &AText)
{
  // The text is inserted at the cursor, so callers use Clear first to replace the whole content.
  AEdit->setFocus();
  AEdit->insert(AText);
}

// The field is emptied by a Delete key event on the selected text, the same path a user's deletion
// takes, rather than by a direct setText.
void Clear(QLineEdit *AEdit)
{
  AEdit->setFocus();
  AEdit->selectAll();
  QTest::keyClick(AEdit, Qt::Key_Delete);
}

} // namespace

// FData holds the opened copy at FFile, FStore is the tRegistry options the page saves through,
// and FVertrag, FBL and FQuoteOpen feed the context only in Branding.
class OptionsSchutz : public QObject
{
  Q_OBJECT

  TbfwSQLiteDataModule FData;
  QString FFile;
  std::unique_ptr<TbfwOptionsValuesDB> FStore;
  std::unique_ptr<TDataSet> FVertrag;
  std::unique_ptr<TBLObjektVertrag> FBL;
  bool FQuoteOpen = false;

  // What the next connection's security check receives: the password, or
  // "(none)" when it is not asked at all.
  QString NextConnectionAsks()
  {
    // A fresh data module on the same file, so the check runs as it would for a new connection,
    // apart from FData.
    TbfwSQLiteDataModule Next;
    Next.SetDatabaseStructure(dsTraloCalculation);
    QString Asked = QStringLiteral("(none)");
    // Records the password only when the values contain one, and always approves, so Connect
    // succeeds whether or not it was asked.
    Next.OnSecurityCheck = [&](TbfwDataModule &, TStringList &AValues, bool &ASuccess) {
      if (AValues.IndexOfName(QStringLiteral("password")) >= 0)
        Asked = AValues.Values(QStringLiteral("password"));
      ASuccess = true;
    };
    TbfwDBConnectionString C;
    C.SetProvider(cspACRFile);
    C.SetFilename(FFile);
    // A failed connection returns text beginning "no connection: ", which no expected value
    // matches, so the comparison shows the error.
    if (!Next.Connect(C.SaveToString(false)))
      return QStringLiteral("no connection: ") + Next.LastErrorMsg();
    Next.Disconnect();
    return Asked;
  }

  // A null string leaves the field as Load filled it, while QString("") clears it; the result is
  // Save's, 0 when stored and -1 when refused in the tests below.
  int SaveWith(const QString &APwd1, const QString &APwd2)
  {
    TfraOptionsSchutz Page;
    Page.Load();
    if (!APwd1.isNull()) {
      Clear(Page.ePwd1);
      Type(Page.ePwd1, APwd1);
    }
    if (!APwd2.isNull()) {
      Clear(Page.ePwd2);
      Type(Page.ePwd2, APwd2);
    }
    return Page.Save();
  }

private Q_SLOTS:
  void init()
  {
    // Each test works on its own fresh copy, so a stored password never leaks into the next one.
    FFile = DatabaseTest::OpenCalcDatabaseCopy(FData, kFolder, QStringLiteral("schutz.qldb"));
    QVERIFY2(!FFile.isEmpty(), qPrintable(FData.LastErrorMsg()));
    FStore = std::make_unique<TbfwOptionsValuesDB>(FData.CreateQuery(QStringLiteral("SELECT * FROM tRegistry")));
    FQuoteOpen = false;
    TOptionsSchutzContext C;
    // The lambdas capture this and read FStore, FQuoteOpen and FBL at call time, so Branding can
    // set them after init; Contract gives nullptr unless a quote is open.
    C.DatabaseOptions = [this]() -> TbfwOptionValues * { return FStore.get(); };
    C.QuoteOpen = [this] { return FQuoteOpen; };
    C.Contract = [this] { return FQuoteOpen ? FBL.get() : nullptr; };
    SetOptionsSchutzContext(std::move(C));
  }
  void cleanup()
  {
    // The context is dropped first so no lambda still reaches members that are about to go; FBL
    // goes before FVertrag, the dataset it was created on, and the store goes before the
    // disconnect.
    SetOptionsSchutzContext({});
    FBL.reset();
    FVertrag.reset();
    FStore.reset();
    FData.Disconnect();
  }

  void Info()
  {
    TbfwOptionsFrameInfo I;
    TfraOptionsSchutz::GetInfo(I);
    QCOMPARE(I.Category, bfwOptionsCategoryDatenbank());
    QCOMPARE(I.Name, QStringLiteral("Zugriffsschutz"));
  }

  // Different texts: refused with the message, nothing stored.
  void MismatchStoresNothing()
  {
    TbfwRecordingMessageHandler Messages;
    // -1 means refused; the single message must be an information box with this exact text.
    QCOMPARE(SaveWith(QStringLiteral("geheim"), QStringLiteral("geheim2")), -1);
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions.first().Content, QStringLiteral("Die Kennwörter stimmen nicht überein."));
    QCOMPARE(Messages.Questions.first().DlgType, mtInformation);
    // sqlite3 prints nothing, so no password row was written at all.
    QCOMPARE(Sqlite3(FFile, StoredSQL()), QString());
    QCOMPARE(NextConnectionAsks(), QStringLiteral("(none)"));
  }

  // Any character survives: the stored text is Base64 of bytes that do not
  // hold the password, and the next connection is asked for it.
  void UnicodePasswordRoundTrip()
  {
    // An umlaut, the euro sign and a character outside the basic plane, which takes two UTF-16
    // units.
    const QString Password = QStringLiteral("Grüezi€𝄞");
    QCOMPARE(SaveWith(Password, Password), 0);
    const QString Row = Sqlite3(FFile, StoredSQL());
    // The row must have regType 1; the stored text is what follows "1|".
    QVERIFY2(Row.startsWith(QStringLiteral("1|")), qPrintable(Row));
    const QString Stored = Row.mid(2);
    QVERIFY(!Stored.isEmpty());
    QByteArray Out, Err;
    // Python decodes the text as strict Base64 and prints its length, whether the UTF-8 bytes of
    // the password occur in it, and whether "Gr" does.
    QCOMPARE(TraloTest::RunProgram(TraloTest::Python3(),
                                   {QStringLiteral("-c"),
                                    QStringLiteral("import sys, base64\n"
                                                   "b = base64.b64decode(sys.argv[1], validate=True)\n"
                                                   "p = sys.argv[2].encode('utf-8')\n"
                                                   "print(len(b), p in b, b'Gr' in b)\n"),
                                    Stored, Password},
                                   &Out, &Err),
             0);
    const QStringList Parts = QString::fromUtf8(Out).trimmed().split(QLatin1Char(' '));
    QCOMPARE(Parts.size(), 3);
    // The expectations are a positive length divisible by 8, and two False results: neither the
    // password nor its first two letters appear in the stored bytes.
    QVERIFY(Parts[0].toInt() % 8 == 0 && Parts[0].toInt() > 0);
    QCOMPARE(Parts[1], QStringLiteral("False"));
    QCOMPARE(Parts[2], QStringLiteral("False"));
    QCOMPARE(NextConnectionAsks(), Password);
  }

  // Opening a protected database's page and pressing OK keeps the bytes;
  // the fields hold the placeholder, never the password.
  void UntouchedKeepsThePassword()
  {
    QCOMPARE(SaveWith(QStringLiteral("geheim"), QStringLiteral("geheim")), 0);
    // Refresh makes FStore see the row SaveWith just wrote before Load reads it through the
    // context.
    FStore->Refresh();
    const QString Before = Sqlite3(FFile, StoredSQL());
    TfraOptionsSchutz Page;
    Page.Load();
    QCOMPARE(Page.ePwd1->text(), DatabasePasswordPlaceholder());
    QCOMPARE(Page.ePwd2->text(), DatabasePasswordPlaceholder());
    QCOMPARE(Page.ePwd1->echoMode(), QLineEdit::Password);
    QVERIFY(!Page.ePwd1->text().contains(QStringLiteral("geheim")));
    // Length 15 and a first character of code 1 identify the placeholder without the test spelling
    // it out.
    QCOMPARE(Page.ePwd1->text().size(), 15);
    QCOMPARE(Page.ePwd1->text().at(0), QChar(1));
    // Saving the untouched placeholder writes nothing new: the row is identical and the next
    // connection still asks for "geheim".
    QCOMPARE(Page.Save(), 0);
    QCOMPARE(Sqlite3(FFile, StoredSQL()), Before);
    QCOMPARE(NextConnectionAsks(), QStringLiteral("geheim"));
  }

  // Typing or pasting into the placeholder replaces it whole; a change in
  // one field only is a mismatch, not the old password.
  void EditReplacesThePlaceholder_data()
  {
    QTest::addColumn<QString>("how");
    QTest::newRow("typed at the end") << "end";
    QTest::newRow("typed in the middle") << "middle";
    QTest::newRow("pasted") << "paste";
    QTest::newRow("backspace") << "backspace";
  }
  void EditReplacesThePlaceholder()
  {
    QFETCH(QString, how);
    QCOMPARE(SaveWith(QStringLiteral("alt"), QStringLiteral("alt")), 0);
    FStore->Refresh();
    TfraOptionsSchutz Page;
    Page.Load();
    QString Expected;
    // Both fields are edited the same way so they match; otherwise Save would refuse the change as
    // a mismatch.
    for (QLineEdit *E : {Page.ePwd1, Page.ePwd2}) {
      E->setFocus();
      if (how == QLatin1String("end")) {
        E->end(false);
        QTest::keyClicks(E, QStringLiteral("neu"));
        Expected = QStringLiteral("neu");
      } else if (how == QLatin1String("middle")) {
        // Position 5 lies inside the 15-character placeholder, yet the typed text replaces it
        // whole.
        E->setCursorPosition(5);
        QTest::keyClicks(E, QStringLiteral("neu"));
        Expected = QStringLiteral("neu");
      } else if (how == QLatin1String("paste")) {
        QApplication::clipboard()->setText(QStringLiteral("Ein Kennwort"));
        E->end(false);
        E->paste();
        Expected = QStringLiteral("Ein Kennwort");
      } else {
        E->end(false);
        QTest::keyClick(E, Qt::Key_Backspace);
        // Backspace removes the whole placeholder, and both fields left empty mean no protection,
        // so the next connection is not asked.
        Expected = QString();
      }
      QCOMPARE(E->text(), Expected);
    }
    QCOMPARE(Page.Save(), 0);
    QCOMPARE(NextConnectionAsks(), Expected.isEmpty() ? QStringLiteral("(none)") : Expected);
  }

  // Both cleared: the protection is gone.
  void ClearedRemovesTheProtection()
  {
    QCOMPARE(SaveWith(QStringLiteral("geheim"), QStringLiteral("geheim")), 0);
    FStore->Refresh();
    // QString("") is empty but not null, so SaveWith clears both fields instead of leaving the
    // placeholder in them.
    QCOMPARE(SaveWith(QString(""), QString("")), 0);
    // COALESCE yields empty output whether the row is missing, NULL or empty, so any of these
    // counts as unprotected.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT COALESCE(regString, '') FROM tRegistry "
                                           "WHERE regCategory = 6 AND regKey = 1")),
             QString());
    QCOMPARE(NextConnectionAsks(), QStringLiteral("(none)"));
  }

  // A cipher that gives nothing (no key): an error, -1, the stored value
  // untouched, since storing "" would remove the protection.
  void CipherFailureKeepsTheStoredValue()
  {
    QCOMPARE(SaveWith(QStringLiteral("geheim"), QStringLiteral("geheim")), 0);
    FStore->Refresh();
    const QString Before = Sqlite3(FFile, StoredSQL());
    // The key is restored before any assertion, because a failing QCOMPARE returns at once and
    // would leave later tests without a key.
    const QString Key = bfwSecurityValuesKey();
    bfwSetSecurityValuesKey(QString());
    TbfwRecordingMessageHandler Messages;
    const int Result = SaveWith(QStringLiteral("neu"), QStringLiteral("neu"));
    bfwSetSecurityValuesKey(Key);
    QCOMPARE(Result, -1);
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions.first().DlgType, mtError);
    QCOMPARE(Sqlite3(FFile, StoredSQL()), Before);
    QCOMPARE(NextConnectionAsks(), QStringLiteral("geheim"));
  }

  // The branding is offered only with a quote open and lands in the
  // contract's processing options.
  void Branding_data()
  {
    // "stored" is the contract's processing-options column after Save, with CRLF shown as "|" and
    // a NULL column shown as "NULL".
    QTest::addColumn<bool>("quote");
    QTest::addColumn<bool>("check");
    QTest::addColumn<QString>("stored");
    // Without an open quote the page stores nothing in the contract, so the value inserted by the
    // test remains.
    QTest::newRow("database only") << false << false << "holvar-branding-aktiv=1";
    QTest::newRow("quote, checked") << true << true << "holvar-branding-aktiv=1|";
    QTest::newRow("quote, unchecked") << true << false << "NULL";
  }
  void Branding()
  {
    QFETCH(bool, quote);
    QFETCH(bool, check);
    QFETCH(QString, stored);
    // A minimal object and a contract whose options already hold "holvar-branding-aktiv=1"; the
    // query below expects that contract to get ID 1.
    QVERIFY(FData.RunCommand(QStringLiteral("INSERT INTO tObjekt (FkStatus, FkObjektart, FkVerwaltung, FkVerwalter, "
                                            "FkSachbearbeiter, KeinKundenDok, LogLocked, ProgRevMajor, ProgRevMinor) "
                                            "VALUES (0, 1, 1, 1, 1, 0, 0, 0, 0)")) &&
            FData.RunCommand(QStringLiteral("INSERT INTO tObjektVertrag (FkObjekt, FkStatus, FkArtikelLieferungTyp, "
                                            "Bearbeitungsoptionen) VALUES (1, 10, 0, 'holvar-branding-aktiv=1')")));
    FVertrag = FData.CreateQuery(QStringLiteral("SELECT * FROM tObjektVertrag WHERE ObjektVertragID = 1"));
    // The business logic is created on FVertrag, which must stay alive as long as FBL; cleanup
    // releases them in that order.
    FBL = TBaseRecordBusinessLogic::Create<TBLObjektVertrag>(&FData, FVertrag.get());
    FQuoteOpen = quote;
    TfraOptionsSchutz Page;
    // The page is shown before Load, because isVisible is false for every child of a hidden
    // widget; only this way does it reflect the page's own choice.
    Page.show();
    Page.Load();
    QCOMPARE(Page.lcHolvarBranding->isVisible(), quote);
    // The check box reads its state from the contract's preset option, so it is checked only when
    // a quote is open.
    QCOMPARE(Page.chkHolvarBranding->isChecked(), quote);
    if (quote)
      TraloTest::Keep(&Page, QStringLiteral("options-schutz"));
    Page.chkHolvarBranding->setChecked(check);
    QCOMPARE(Page.Save(), 0);
    // CRLF line ends are turned into "|" so the column compares as a single line.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT replace(COALESCE(Bearbeitungsoptionen, 'NULL'), "
                                           "char(13) || char(10), '|') FROM tObjektVertrag")),
             stored);
  }
};

TRALO_TEST(OptionsSchutz)
#include "tst_OptionsSchutz.moc"
