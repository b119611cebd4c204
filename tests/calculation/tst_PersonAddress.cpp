// Address and salutation texts from the templates of a database made by
// the data module (its initial "Standard" format and salutations), and the
// contact-person list of a firm, whose SQL Server text sqlfluff must parse.
#include "TraloTest.h"

#include "calculation/uFormatPersonAddress.h"
#include "calculation/uPersonPresenter.h"
#include "platform/rtl/rtlClasses.h"
#include "tests/database/CalcDatabaseFixture.h"

namespace {

// Sandbox folder shared by the database copy and the SQL file written in ContactListTSQL.
const QString kFolder = QStringLiteral("personaddress");

} // namespace

// initTestCase builds one database copy holding persons 12 to 20. Every test slot only reads from
// it.
class PersonAddress : public QObject
{
  Q_OBJECT

  TbfwSQLiteDataModule FData;
  // Path of the database copy; an empty path means opening failed.
  QString FFile;

  // Inserts one person whose HoralisID equals its PersonID. An empty first name is stored as NULL,
  // not as an empty string. AFormat picks the address template.
  void Person(int AID, int AAnrede, const QString &AName, const QString &AVorname, const QString &AAdresse,
              const QString &APLZOrt, int AStandard = 0, int AFormat = 1)
  {
    QVERIFY2(FData.RunCommand(QStringLiteral("INSERT INTO tPerson (PersonID, FkAnrede, FkAdressformat, Name, Vorname, "
                                             "Adresse, PLZOrt, LogLocked, FkStandardAdresse, LogVersion, HoralisID) "
                                             "VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, 1, ?)"),
                              {AID, AAnrede, AFormat, AName, AVorname.isEmpty() ? QVariant() : QVariant(AVorname),
                               AAdresse, APLZOrt, AStandard, AID}),
             qPrintable(FData.LastErrorMsg()));
  }
  // Makes AContact a contact of firm AFirma: FkPerson1 holds the contact and FkArt is -1, the same
  // filter the contact-list SQL uses.
  void Link(int AContact, int AFirma)
  {
    QVERIFY(FData.RunCommand(QStringLiteral("INSERT INTO tBeziehung (FkPerson1, FkPerson2, FkArt) VALUES (?, ?, -1)"),
                             {AContact, AFirma}));
  }
  // Text starts non-empty, so a mode that left it unchanged would fail the comparison.
  QString Format(unsigned AMode, int APersonID)
  {
    auto Q = FData.CreateQuery(PersonAddressSQL(APersonID));
    QString Text = QStringLiteral("not cleared");
    FormatPersonAddress(AMode, *Q, &FData, Text);
    return Text;
  }

private Q_SLOTS:
  // The inserts below rely on the salutations and address format 1 already in the copied database.
  void initTestCase()
  {
    FFile = DatabaseTest::OpenCalcDatabaseCopy(FData, kFolder, QStringLiteral("address.qldb"));
    QVERIFY2(!FFile.isEmpty(), qPrintable(FData.LastErrorMsg()));
    // 3 is the initial "Firma" salutation (no address salutation); 4 has none at all.
    QVERIFY(FData.RunCommand(QStringLiteral(
        "INSERT INTO tAnrede (AnredeID, FkGeschlecht, FkSprache, PerDu, Bezeichnung) VALUES (4, 1, 0, 0, 'Leer');"
        "INSERT INTO tAdressFormat (AdressformatID, Bezeichnung, Format) VALUES (2, 'Proben', "
        "'<<Name>> <<Gibtsnicht>>' || char(13, 10) || '<<Gibtsnicht>>' || char(13, 10) || '<x>Text dahinter' || "
        "char(13, 10) || '<Anrede' || char(13, 10) || '<< Name>>x')")));
    // Persons 14, 15 and 20 pass -1 as standard address. 14 and 20 are linked to firm 13 only.
    Person(12, 1, QStringLiteral("Muster"), QStringLiteral("Hans"), QStringLiteral("Bahnhofstrasse 1"),
           QStringLiteral("8001 Zürich"));
    // Salutation 3 makes this person a firm.
    Person(13, 3, QStringLiteral("Reinigung AG"), QString(), QStringLiteral("Industriestr. 5"), QStringLiteral("3000 Bern"));
    Person(14, 2, QStringLiteral("Beispiel"), QStringLiteral("Anna"), QStringLiteral("Privatweg 2"),
           QStringLiteral("4000 Basel"), -1);
    Link(14, 13);
    Person(15, 1, QStringLiteral("Zweifach"), QStringLiteral("Max"), QStringLiteral("Gasse 3"), QStringLiteral("6000 Luzern"), -1);
    Person(16, 3, QStringLiteral("Hauswart GmbH"), QString(), QStringLiteral("Weg 9"), QStringLiteral("9000 St. Gallen"));
    // Linked to firms 13 and 16, person 15 keeps its own address in the "two firms" row.
    Link(15, 13);
    Link(15, 16);
    // Salutation 4 was inserted above with no address salutation text.
    Person(17, 4, QStringLiteral("Ohne"), QStringLiteral("Anrede"), QStringLiteral("Platz 1"), QStringLiteral("1000 Lausanne"));
    Person(18, 1, QStringLiteral("<<Name>>"), QStringLiteral("X"), QStringLiteral("Hof"), QString());
    // Address format 2 holds the probe template. Its address fields are empty, so only template
    // text and Name remain.
    Person(19, 1, QStringLiteral("Probe"), QString(), QString(), QString(), 0, 2);
    Person(20, 2, QStringLiteral("Ärni"), QString(), QString(), QString(), -1);
    Link(20, 13);
  }
  void cleanupTestCase() { FData.Disconnect(); }

  // Mode 0 joins with comma and space, and 1 quotes every field but the salutation. Modes 2, 3 and
  // 4 break lines with CR, LF and CRLF. Mode 5 gives the letter greeting and 6 the salutation
  // alone. Mode 99 puts the staff marker in as the third field. The unknown mode 7 uses mode 1's
  // layout.
  void Modes_data()
  {
    QTest::addColumn<int>("person");
    QTest::addColumn<uint>("mode");
    QTest::addColumn<QString>("expected");
    // The marker comes from the library, so the rows do not depend on its spelling.
    const QString M = PersonAddressStaffMarker();
    QTest::newRow("0") << 12 << 0u << QStringLiteral("Herr, Hans Muster, Bahnhofstrasse 1, 8001 Zürich");
    QTest::newRow("1") << 12 << 1u << QStringLiteral("Herr,\"Hans Muster\",\"Bahnhofstrasse 1\",\"8001 Zürich\"");
    QTest::newRow("2") << 12 << 2u << QStringLiteral("Herr\rHans Muster\rBahnhofstrasse 1\r8001 Zürich");
    QTest::newRow("3") << 12 << 3u << QStringLiteral("Herr\nHans Muster\nBahnhofstrasse 1\n8001 Zürich");
    QTest::newRow("4") << 12 << 4u << QStringLiteral("Herr\r\nHans Muster\r\nBahnhofstrasse 1\r\n8001 Zürich");
    QTest::newRow("5") << 12 << 5u << QStringLiteral("Sehr geehrter Herr Muster");
    QTest::newRow("6") << 12 << 6u << QStringLiteral("Herr");
    QTest::newRow("99") << 12 << 99u
                        << QStringLiteral("Herr,\"Hans Muster\",%1,\"Bahnhofstrasse 1\",\"8001 Zürich\"").arg(M);
    QTest::newRow("7 unknown") << 12 << 7u << QStringLiteral("Herr,\"Hans Muster\",\"Bahnhofstrasse 1\",\"8001 Zürich\"");
    // The firm gets the generic greeting, and its address has no salutation line.
    QTest::newRow("firm 5") << 13 << 5u << QStringLiteral("Sehr geehrte Damen und Herren");
    QTest::newRow("firm 4") << 13 << 4u << QStringLiteral("Reinigung AG\r\nIndustriestr. 5\r\n3000 Bern");
    // A contact of one firm: the firm's address with the contact in its staff line.
    QTest::newRow("contact 4") << 14 << 4u
                               << QStringLiteral("Reinigung AG\r\nFrau Anna Beispiel\r\nIndustriestr. 5\r\n3000 Bern");
    QTest::newRow("contact 2") << 14 << 2u << QStringLiteral("Reinigung AG\rFrau Anna Beispiel\rIndustriestr. 5\r3000 Bern");
    QTest::newRow("contact 1") << 14 << 1u
                               << QStringLiteral("\"Reinigung AG\",\"Frau Anna Beispiel\",\"Industriestr. 5\",\"3000 Bern\"");
    // Modes 0, 3, 7 and 99 keep the contact's own address. Only 1, 2 and 4 switch to the firm's.
    QTest::newRow("contact 0") << 14 << 0u << QStringLiteral("Frau, Anna Beispiel, Privatweg 2, 4000 Basel");
    QTest::newRow("contact 3") << 14 << 3u << QStringLiteral("Frau\nAnna Beispiel\nPrivatweg 2\n4000 Basel");
    QTest::newRow("contact 99") << 14 << 99u
                                << QStringLiteral("Frau,\"Anna Beispiel\",%1,\"Privatweg 2\",\"4000 Basel\"").arg(M);
    QTest::newRow("contact 7") << 14 << 7u << QStringLiteral("Frau,\"Anna Beispiel\",\"Privatweg 2\",\"4000 Basel\"");
    // Without a first name the staff line is just salutation and name.
    QTest::newRow("contact without first name")
        << 20 << 4u << QStringLiteral("Reinigung AG\r\nFrau Ärni\r\nIndustriestr. 5\r\n3000 Bern");
    // Person 15 has two firms, so no firm address is used.
    QTest::newRow("two firms") << 15 << 4u << QStringLiteral("Herr\r\nMax Zweifach\r\nGasse 3\r\n6000 Luzern");
    // A salutation without address text leaves no empty line.
    QTest::newRow("no salutation") << 17 << 4u << QStringLiteral("Anrede Ohne\r\nPlatz 1\r\n1000 Lausanne");
    // A value that looks like a placeholder is not resolved again.
    QTest::newRow("name <<Name>>") << 18 << 0u << QStringLiteral("Herr, X >, Hof");
    QTest::newRow("name <<Name>> 5") << 18 << 5u << QStringLiteral("Sehr geehrter Herr <<Name>>");
    // Unknown placeholders vanish, and with them a line of nothing else; an
    // unknown <token> goes, the text after it stays; an open "<" is dropped.
    QTest::newRow("unknown") << 19 << 4u << QStringLiteral("Probe\r\nText dahinter\r\nAnrede\r\nx");
  }
  void Modes()
  {
    QFETCH(int, person);
    QFETCH(uint, mode);
    QFETCH(QString, expected);
    QCOMPARE(Format(mode, person), expected);
  }

  // A row without the template's fields: empty, no exception.
  void MissingFieldsGiveNothing()
  {
    // SELECT * lacks the fields the template names, unlike PersonAddressSQL.
    auto Q = FData.CreateQuery(QStringLiteral("SELECT * FROM tPerson WHERE PersonID = 12"));
    QString Text = QStringLiteral("x");
    FormatPersonAddress(4, *Q, &FData, Text);
    QCOMPARE(Text, QString());
    // A null data module is accepted here, and Text is still cleared.
    FormatPersonAddress(5, *Q, nullptr, Text);
    QCOMPARE(Text, QString());
  }

  void StrictPlaceholders()
  {
    auto Q = FData.CreateQuery(PersonAddressSQL(12));
    // In strict mode an unknown field is marked. Field names match regardless of case, as <<name>>
    // finds Name.
    QCOMPARE(ReplaceAllFieldPlaceholders(QStringLiteral("<<Gibtsnicht>>, <<name>>"), *Q, true),
             QStringLiteral("!Unbekanntes Feld!, Muster"));
    // By default the unknown placeholder vanishes but the text around it stays.
    QCOMPARE(ReplaceAllFieldPlaceholders(QStringLiteral("<<Gibtsnicht>>, <<name>>"), *Q),
             QStringLiteral(", Muster"));
    // An unclosed placeholder loses one "<" and is otherwise kept.
    QCOMPARE(ReplaceAllFieldPlaceholders(QStringLiteral("a <<Name"), *Q), QStringLiteral("a <Name"));
    TStringList Lines;
    // Staff tags match regardless of case and inner spaces, and text after a tag stays. A blank
    // line is removed, and placeholders in the other lines resolve.
    Lines.SetText(QStringLiteral("< MITARBEITER >\r\n<Mitarbeiter>x\r\n  \r\n<<Vorname>>"));
    ResolveTemplateLines(Lines, *Q);
    QCOMPARE(Lines.Items(), QStringList({PersonAddressStaffMarker(), PersonAddressStaffMarker() + QLatin1Char('x'),
                                         QStringLiteral("Hans")}));
  }

  void ContactList()
  {
    // Firm 13 has contacts 14, 15 and 20.
    auto Contacts = TPersonPresenter::Ansprechpersonen(FData, 13);
    QCOMPARE(Contacts.size(), size_t(3));
    // By name, German order: Ä with A.
    QCOMPARE(Contacts[0].PersonID, 20);
    // ListFull is salutation, name and first name, and it falls back to salutation and name when
    // there is no first name.
    QCOMPARE(Contacts[0].ListFull, QStringLiteral("Frau Ärni"));
    QCOMPARE(Contacts[1].ListFull, QStringLiteral("Frau Beispiel Anna"));
    QCOMPARE(Contacts[2].ListFull, QStringLiteral("Herr Zweifach Max"));
    // Person 12 has no contacts, so the list is empty.
    QVERIFY(TPersonPresenter::Ansprechpersonen(FData, 12).empty());
  }

  // SQL Server runs the text it always ran; sqlfluff must parse it as T-SQL.
  void ContactListTSQL()
  {
    // The comparison is exact, runs of spaces included, so any change to the generated whitespace
    // fails it.
    const QString Expected = QStringLiteral(
        "SELECT tPerson.PersonID, tPerson.FkAdressformat,     tPerson.FkAnrede, tPerson.Name, tPerson.Vorname,     "
        "tPerson.PLZOrt, tPerson.Adresse, tPerson.TelefonG,     tPerson.TelefonP, tAnrede.AnredeAdresse AS Anrede,     "
        "ISNULL( Name + ' ' + Vorname, Name ) as Fullname,     IsNull( AnredeAdresse + ' ', '' ) + ISNULL( Name + ' ' + "
        "Vorname, Name ) as ListFull FROM tPerson INNER JOIN     tBeziehung ON     tPerson.PersonID = "
        "tBeziehung.FkPerson1 INNER JOIN     tAnrede ON tPerson.FkAnrede = tAnrede.AnredeID WHERE "
        "(tBeziehung.FkPerson2 = 42) and (tBeziehung.FkArt = -1) ORDER BY Name, Vorname ");
    // No person 42 is needed, since only the text is checked.
    const QString SQL = TPersonPresenter::AnsprechpersonSQL(sdMSSQL, 42);
    QCOMPARE(SQL, Expected);
    const QString File = TraloTest::NewSandboxFile(kFolder, QStringLiteral("contacts.sql"));
    // A trailing semicolon ends the statement for the parser.
    QVERIFY(TraloTest::WriteFile(File, (SQL + QStringLiteral(";\n")).toUtf8()));
    QByteArray Out, Err;
    // The test passes only on exit code 0 with no unparsable segment in the output. On failure the
    // parser output becomes the message.
    const int Rc = TraloTest::RunProgram(QStringLiteral("sqlfluff"),
                                         {QStringLiteral("parse"), QStringLiteral("--dialect"), QStringLiteral("tsql"),
                                          File},
                                         &Out, &Err);
    QVERIFY2(Rc == 0 && !Out.contains("unparsable"), Out.constData());
  }
};

// The moc include is needed because the Q_OBJECT class is declared in this source file.
TRALO_TEST(PersonAddress)
#include "tst_PersonAddress.moc"
