// The variable registry: lookups, conversion of values to text and the
// output options; the System and document-information variables.
#include "TraloTest.h"

#include "documents/ubfwVarFunc.h"
#include "documents/ubfwVarFuncDocumentInfo.h"
#include "documents/ubfwVarFuncSystem.h"
#include "framework/ubfwApplication.h"
#include "framework/ubfwWindows.h"
#include "platform/rtl/rtlFormat.h"

namespace {

// Both IDs share one prefix and differ only in the last digit; FindAndItems uses the same prefix
// ending in 3 as an ID that is never registered.
const QUuid kCat(QStringLiteral("{11111111-0000-0000-0000-000000000001}"));
const QUuid kFn(QStringLiteral("{11111111-0000-0000-0000-000000000002}"));

// A provider that answers AValue, as the providers do: handler first,
// options last.
TbfwVarFuncGetValueEvent Answer(const QVariant &AValue)
{
  // The lambda copies AValue, so each provider keeps its own value after the test row that built
  // it is gone.
  return [AValue](TbfwCustomVarFunction *ASender, const QString &AFormat, int AOptions, const TStringList &AParams,
                  QVariant &AResult) {
    // The value set by the shared handler is overwritten on the next line, so the test value
    // decides the result whatever HandleGetValue puts there; only the options step that follows
    // still changes it.
    TbfwVarFunctionsCallHandler::HandleGetValue(ASender, AFormat, AOptions, AParams, AResult);
    AResult = AValue;
    TbfwVarFunctionsCallHandler::ProcessOptionen(AResult, AOptions);
  };
}

// An unknown ID makes Find return -1, and FindAndItems shows that GetItem(-1) throws EListError,
// so a wrong ID fails the test with an exception rather than a null pointer.
QString Text(TbfwVarFunctions &ARegistry, const QUuid &AID, const QString &AFormat = QString(), int AOptions = 0,
             const QString &AParam = QString())
{
  TStringList params;
  // The parameter is stored under the name VarFuncParamName() even when AParam is empty; the
  // System providers read their key from that entry.
  params.SetValues(VarFuncParamName(), AParam);
  return ARegistry.GetItem(ARegistry.Find(AID))->GetText(AFormat, AOptions, params);
}

} // namespace

class VarFunctions : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // Options are bit flags, as the rows show: 1 gives lower case, 2 gives upper case, 4 rounds
  // numbers, and they combine, so 3 holds both case bits and 5 holds 1 and 4.
  void GetText_data()
  {
    QTest::addColumn<QVariant>("Value");
    QTest::addColumn<QString>("Format");
    QTest::addColumn<int>("Options");
    QTest::addColumn<QString>("Expected");
    // One date and time, 5 March 2024 at 14:07, feeds the date rows, so the full format and the
    // short date can be compared against the same value.
    const TDateTime when = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 0, 0);
    QTest::newRow("unassigned") << Unassigned() << QString() << 0 << QString();
    QTest::newRow("null") << QVariant() << QStringLiteral("#,0") << 0 << QString();
    // Booleans become "Ja" or "Nein" and the number format is not applied to them.
    QTest::newRow("true, format ignored") << QVariant(true) << QStringLiteral("#,0") << 0 << QStringLiteral("Ja");
    QTest::newRow("false") << QVariant(false) << QString() << 0 << QStringLiteral("Nein");
    // The thousands separator is an apostrophe and the decimal point a dot; "#,0" on 1234567 gives
    // 1'234'567.
    QTest::newRow("integer, thousands") << QVariant(1234567) << QStringLiteral("#,0") << 0
                                        << QStringLiteral("1'234'567");
    QTest::newRow("integer, no format") << QVariant(-42) << QString() << 0 << QStringLiteral("-42");
    QTest::newRow("64-bit") << QVariant(qlonglong(1234567890123LL)) << QString() << 0
                            << QStringLiteral("1234567890123");
    QTest::newRow("unsigned, zeros") << QVariant(7u) << QStringLiteral("000") << 0 << QStringLiteral("007");
    QTest::newRow("double, two decimals") << QVariant(1234.5) << QStringLiteral("#,0.00") << 0
                                          << QStringLiteral("1'234.50");
    QTest::newRow("double, general") << QVariant(0.1) << QString() << 0 << QStringLiteral("0.1");
    // Option 4 rounds to steps of 0.05: 12.34 becomes 12.35.
    QTest::newRow("currency rounded up") << VarFromCurrency(Currency::FromDouble(12.34)) << QString() << 4
                                         << QStringLiteral("12.35");
    // 12.325 lies halfway between 12.30 and 12.35, and the tie goes to the even step, 12.30; the
    // format "0.00" keeps both places.
    QTest::newRow("currency half to even") << VarFromCurrency(Currency::FromDouble(12.325)) << QStringLiteral("0.00")
                                           << 4 << QStringLiteral("12.30");
    // 12.375 lies halfway between 12.35 and 12.40 and goes to 12.40; with no format the trailing
    // zero is dropped, giving "12.4".
    QTest::newRow("currency half to even, up") << VarFromCurrency(Currency::FromDouble(12.375)) << QString() << 4
                                               << QStringLiteral("12.4");
    QTest::newRow("negative currency") << VarFromCurrency(Currency::FromDouble(-12.325)) << QString() << 4
                                       << QStringLiteral("-12.3");
    // With 5 the lower-case bit 1 is also set, and this row expects the value to come back
    // unrounded.
    QTest::newRow("lower case first, not rounded") << VarFromCurrency(Currency::FromDouble(12.325)) << QString() << 5
                                                   << QStringLiteral("12.325");
    // A plain double is rounded the same way as currency, before the format is applied: 12.34
    // becomes 12.35 and is then shown with two places.
    QTest::newRow("double rounded, then formatted") << QVariant(12.34) << QStringLiteral("0.00") << 4
                                                    << QStringLiteral("12.35");
    // 0.125 is halfway between 0.10 and 0.15 and goes to 0.10.
    QTest::newRow("double half to even") << QVariant(0.125) << QStringLiteral("0.00") << 4 << QStringLiteral("0.10");
    // Integers pass through option 4 unchanged.
    QTest::newRow("integer not rounded") << QVariant(13) << QString() << 4 << QStringLiteral("13");
    // The '/' in the format prints as '.', the date separator these rows expect.
    QTest::newRow("date, format") << VarFromDateTime(when) << QStringLiteral("dd/mm/yyyy hh:nn") << 0
                                  << QStringLiteral("05.03.2024 14:07");
    QTest::newRow("date, short date") << VarFromDateTime(when) << QString() << 0 << QStringLiteral("05.03.2024");
    // Upper case on a date drops the "mmmm" format and gives the short date, with digits only.
    QTest::newRow("date upper case") << VarFromDateTime(EncodeDate(2024, 3, 5)) << QStringLiteral("mmmm") << 2
                                     << QStringLiteral("05.03.2024");
    QTest::newRow("text upper case") << QVariant(QStringLiteral("Müller")) << QString() << 2
                                     << QStringLiteral("MÜLLER");
    QTest::newRow("text lower case") << QVariant(QStringLiteral("Müller")) << QString() << 1
                                     << QStringLiteral("müller");
    QTest::newRow("upper case wins") << QVariant(QStringLiteral("Müller")) << QString() << 3
                                     << QStringLiteral("MÜLLER");
    // A string that looks like a number is not formatted.
    QTest::newRow("text not formatted") << QVariant(QStringLiteral("1234")) << QStringLiteral("#,0") << 0
                                        << QStringLiteral("1234");
  }
  void GetText()
  {
    QFETCH(QVariant, Value);
    QFETCH(QString, Format);
    QFETCH(int, Options);
    QFETCH(QString, Expected);
    TbfwVarFunctions r;
    TbfwVarFunction *f = r.Add(kCat, kFn, vftFunction, vftString, QStringLiteral("F"), QString(), Answer(Value));
    // GetText also stores its result in the function's Value, which is checked next; rows that
    // expect empty text skip that check.
    QCOMPARE(Text(r, kFn, Format, Options), Expected);
    // The text is kept as the function's value.
    if (!Expected.isEmpty())
      QCOMPARE(f->Value, QVariant(Expected));
  }

  void WithoutProviderEmpty()
  {
    TbfwVarFunctions r;
    // A function added with no provider keeps an empty value.
    TbfwVarFunction *f = r.Add(kCat, kFn, vftFunction, vftInteger, QStringLiteral("F"), QString(), nullptr);
    QVERIFY(VarIsEmpty(f->Value));
    // Without a provider the format "#,0" still gives empty text.
    QCOMPARE(Text(r, kFn, QStringLiteral("#,0")), QString());
    // A newly added function starts with availability vfaFileOpen.
    QCOMPARE(f->Availability, vfaFileOpen);
  }

  void FindAndItems()
  {
    TbfwVarFunctions r;
    TbfwVarFunction *first = r.Add(kCat, kFn, vftFunction, vftString, QStringLiteral("1"), QString(), nullptr);
    // A second function with the same ID is accepted, but Find returns the first match, index 0.
    r.Add(kCat, kFn, vftFunction, vftString, QStringLiteral("2"), QString(), nullptr);
    QCOMPARE(r.Find(kFn), 0);
    QCOMPARE(r.GetItem(0), first);
    QCOMPARE(r.Find(QUuid(QStringLiteral("{11111111-0000-0000-0000-000000000003}"))), -1);
    // Indexes outside 0..Count-1 throw EListError at both ends.
    QVERIFY_THROWS_EXCEPTION(EListError, r.GetItem(2));
    QVERIFY_THROWS_EXCEPTION(EListError, r.GetItem(-1));
  }

  void FillLookupControl()
  {
    TbfwVarFunction f;
    // The list starts with a stale entry to show that FillLookupControl clears it before filling.
    QList<TbfwVarFuncLookupEntry> items{{QStringLiteral("alt"), 9}};
    // A function with no lookup parameters leaves the list empty.
    f.FillLookupControl(items);
    QVERIFY(items.isEmpty());
    QVERIFY(!f.HasLookupValues());
    TbfwVarFunctionParameter *g = f.Parameters.Add(kFn, vftGUID, QStringLiteral("Typ"), QString());
    g->LookupValues().Add(QStringLiteral("{A}=Name"));
    g->LookupValues().Add(QStringLiteral("{B}=Version"));
    // For a GUID parameter each "key=name" line yields its name, with the line's position as the
    // entry's number.
    g->FillLookupControl(items);
    QCOMPARE(items, (QList<TbfwVarFuncLookupEntry>{{QStringLiteral("Name"), 0}, {QStringLiteral("Version"), 1}}));
    TbfwVarFunctionParameter *s = f.Parameters.Add(kFn, vftString, QStringLiteral("Text"), QString());
    s->LookupValues().Add(QStringLiteral("a=Eins"));
    // For a string parameter the whole line is shown and the number is -1.
    s->FillLookupControl(items);
    QCOMPARE(items, (QList<TbfwVarFuncLookupEntry>{{QStringLiteral("a=Eins"), -1}}));
    // Parameters.Add leaves RequiredParam false.
    QVERIFY(!g->RequiredParam);
  }

  // Categories and functions of both units, in registration order.
  void Registrations()
  {
    TbfwVarFunctions r;
    RegisterSystemVarFunctions(&r);
    RegisterDocumentInfoVarFunctions(&r);
    // Registering the System functions again adds no second category and no second set of
    // functions.
    RegisterSystemVarFunctions(&r); // once only
    QCOMPARE(r.Categories().Count(), 2);
    QCOMPARE(r.Categories().Items(0)->Name, QStringLiteral("System"));
    QCOMPARE(r.Categories().Items(0)->CategoryID, QUuid(QStringLiteral("{84E51CC6-8E84-4422-A489-60FBEF6040BA}")));
    QCOMPARE(r.Categories().Items(1)->Name, QStringLiteral("Dokumentinformation"));
    QCOMPARE(r.Categories().Items(1)->CategoryID, QUuid(QStringLiteral("{F7D20851-7B33-4801-806B-8B4DCC254863}")));
    // The document-information category has no parent.
    QVERIFY(r.Categories().Items(1)->ParentID.isNull());
    QStringList rows;
    for (int i = 0; i < r.Count(); ++i) {
      TbfwVarFunction *f = r.GetItem(i);
      // Each row gives the name, the braced upper-case ID, the data type, whether the category is
      // the test's kCat (0 for every registered function), and the format.
      QString row = f->Name + QLatin1Char(' ') + f->ID.toString(QUuid::WithBraces).toUpper() +
                    QStringLiteral(" type=%1 cat=%2 fmt=%3").arg(f->DataType).arg(f->Category == kCat).arg(f->Format);
      for (int p = 0; p < f->Parameters.Count(); ++p) {
        TbfwVarFunctionParameter *par = f->Parameters.Items(p);
        // Each parameter adds its name, ID, data type, required flag and number of lookup lines.
        row += QStringLiteral(" [%1 %2 %3 %4 %5]")
                   .arg(par->Name, par->ID.toString(QUuid::WithBraces).toUpper())
                   .arg(par->DataType)
                   .arg(par->RequiredParam)
                   .arg(par->LookupValues().Count());
      }
      rows << row;
    }
    QCOMPARE(rows, (QStringList{
                       QStringLiteral("Date {C555220E-D292-4C01-9CEB-345694765D75} type=3 cat=0 fmt=dd/mm/yyyy"),
                       QStringLiteral("Application {A94D767C-F920-4F3A-9751-4287DA20105B} type=0 cat=0 fmt= "
                                      "[Typ {3A575E9A-D36B-4C2D-81C3-166C14A066C5} 5 1 2]"),
                       QStringLiteral("Computer {5A1FBCEA-00B7-4FA9-8F6E-D8F1B1A886EA} type=0 cat=0 fmt= "
                                      "[Typ {C8B392A6-FA3C-4C6A-BF48-AC5E852756A9} 5 1 1]"),
                       QStringLiteral("User {E37224CD-BDFD-469F-A6D0-E9FF19C24B4F} type=0 cat=0 fmt= "
                                      "[Typ {6E8322B3-178F-4224-A296-3DDDAC05FEDC} 5 1 1]"),
                       QStringLiteral("Field {EB490E3E-4CF1-4D18-8420-635DBD0D5631} type=0 cat=0 fmt= "
                                      "[Feldname {A15E02CF-AB8A-4458-977A-669C9D15A061} 5 1 18]"),
                   }));
    // Item 1 is Application; its Typ parameter's lookup keys are the values the System provider
    // accepts.
    TbfwVarFunctionParameter *app = r.GetItem(1)->Parameters.Items(0);
    QCOMPARE(app->LookupValues().Items(),
             (QStringList{QStringLiteral("{636643BE-893F-4AFB-B1FA-792A308C1D3B}=Name"),
                          QStringLiteral("{C5C8F9F4-1EA1-434D-ACD1-0F0EC6C48988}=Version")}));
    QCOMPARE(r.GetItem(2)->Parameters.Items(0)->LookupValues().Items(),
             QStringList{QStringLiteral("{9F0849AB-CBDC-48F2-BB00-AED0424B8586}=ComputerName")});
    QCOMPARE(r.GetItem(3)->Parameters.Items(0)->LookupValues().Items(),
             QStringList{QStringLiteral("{BC48A7F4-48CF-49FD-A7FE-9DBC47E8EDA3}=UserName")});
  }

  void FieldLookups_data()
  {
    QTest::addColumn<int>("Index");
    QTest::addColumn<QString>("Line");
    // Each line is a braced GUID of 38 characters, then '=', then the display text.
    const char *lines[] = {
        "{493DAC75-1F8E-4D49-82C3-4B6CF94F06A5}=Kalkulation: Nummer",
        "{24D26927-2669-4DBA-A6DF-37D231B9BCD0}=Kalkulation: Dienstleistung",
        "{571713E3-D882-40D9-B397-5812D9C31259}=Kalkulation: Datum",
        "{7E19CE72-2C1B-4A29-BF3C-0411F196C554}=Kalkulation: Stundensatz",
        "{9F49F687-1B56-4DBE-AFED-48E0807A6CF8}=Kalkulation: Total Betrag (monatlich)",
        "{846C553B-D0ED-4377-B3FE-309A276BE56F}=Kalkulation: Total Aufwand (monatlich)",
        "{30FB2164-D79F-4948-84E6-50BAF480437B}=Objekt: Adresse",
        "{8D8082CE-A988-4A51-81D4-D091D8BDBF4D}=Objekt: PLZ / Ort",
        "{5387AD30-9A2E-4EA2-856E-2F8EDDD3AE94}=Objekt: Titel",
        "{2628B9AB-D819-4764-8C19-203443B1E7B0}=Kunde: Anrede",
        "{755229FA-5781-4494-B16D-545B2CF9675E}=Kunde: Adresse",
        "{487217A1-6026-4CA1-A700-0C50D5BAA4C9}=Kunde: Name",
        "{1AD5F271-C39D-4AD2-B052-1F2B23829F5D}=Kunde Ansprechperson: Anrede",
        "{DEBEE9A9-8E0E-4B29-A0A9-40443B9484E5}=Kunde Ansprechperson: Adresse",
        "{6BF98395-9507-4A69-BA91-6622203C3B9D}=Kunde Ansprechperson: Name",
        "{C7349F9D-3A07-4AE5-91F7-CFCD3FBA4ADA}=Mandant: Adresse",
        "{C65F3028-945E-42B1-BB7E-B27A87706B7B}=Mandant: Name",
        "{708BEB46-C69F-4781-B956-2D65E928FE49}=Mandant: PLZ / Ort",
    };
    // The offset 39 skips the 38 characters of the GUID and the '=', so each row is named after
    // its display text, such as "Kalkulation: Nummer".
    for (int i = 0; i < 18; ++i)
      QTest::newRow(lines[i] + 39) << i << QString::fromUtf8(lines[i]);
  }
  void FieldLookups()
  {
    QFETCH(int, Index);
    QFETCH(QString, Line);
    TbfwVarFunctions r;
    RegisterDocumentInfoVarFunctions(&r);
    // Only the document-information unit is registered here, so item 0 is Field and its only
    // parameter holds the 18 field lookups.
    const TStringList &lookups = r.GetItem(0)->Parameters.Items(0)->LookupValues();
    QCOMPARE(lookups.Count(), 18);
    QCOMPARE(lookups[Index], Line);
    // FieldKeys lists the same keys in the same order: the first 38 characters of each line.
    QCOMPARE(VarFuncDocumentInfo::FieldKeys()[Index], Line.left(38));
  }

  void SystemProviders_data()
  {
    QTest::addColumn<QUuid>("ID");
    QTest::addColumn<QString>("Param");
    QTest::addColumn<int>("Options");
    QTest::addColumn<QString>("Expected");
    // Application answers with the name or the version, depending on which key is passed as the
    // parameter.
    QTest::newRow("application name") << VarFuncSystem::ApplicationID() << VarFuncSystem::ApplicationNameKey() << 0
                                      << QStringLiteral("Tralo Kalkulation");
    QTest::newRow("application name upper case")
        << VarFuncSystem::ApplicationID() << VarFuncSystem::ApplicationNameKey() << 2
        << QStringLiteral("TRALO KALKULATION");
    QTest::newRow("application version") << VarFuncSystem::ApplicationID() << VarFuncSystem::ApplicationVersionKey()
                                         << 0 << QStringLiteral("4.0.22.7");
    // Application returns empty text when no key is given or when another function's key is
    // passed.
    QTest::newRow("application without parameter") << VarFuncSystem::ApplicationID() << QString() << 0 << QString();
    QTest::newRow("application, other key")
        << VarFuncSystem::ApplicationID() << VarFuncSystem::ComputerNameKey() << 0 << QString();
    // Keys are matched with case: the lower-case form of the name key gives empty text.
    QTest::newRow("application, key in lower case")
        << VarFuncSystem::ApplicationID() << VarFuncSystem::ApplicationNameKey().toLower() << 0 << QString();
    QTest::newRow("computer upper case") << VarFuncSystem::ComputerID() << QString() << 2
                                         << TbfwWindows::ComputerName().toUpper();
    // User ignores its parameter.
    QTest::newRow("user, any parameter") << VarFuncSystem::UserID() << QStringLiteral("x") << 0
                                         << TbfwWindows::WindowsUsername();
  }
  void SystemProviders()
  {
    QFETCH(QUuid, ID);
    QFETCH(QString, Param);
    QFETCH(int, Options);
    QFETCH(QString, Expected);
    // The application info is set before the functions are read, and the provider shows whatever
    // it holds.
    bfwApplication().Info().Name = QStringLiteral("Tralo Kalkulation");
    bfwApplication().Info().Version.Version = QStringLiteral("4.0.22.7");
    TbfwVarFunctions r;
    RegisterSystemVarFunctions(&r);
    // Without a computer name the upper-case row would pass on two empty strings.
    QVERIFY(!TbfwWindows::ComputerName().isEmpty());
    QCOMPARE(Text(r, ID, QString(), Options, Param), Expected);
  }

  void DateProvider()
  {
    TbfwVarFunctions r;
    RegisterSystemVarFunctions(&r);
    const QUuid date = VarFuncSystem::DateID();
    // The clock may pass a minute or a day between the readings.
    const QString timeBefore = FormatDateTime(QStringLiteral("hh:nn"), Now());
    // With "hh:nn" the provider gives the current time, checked against readings taken just before
    // and just after.
    const QString time = Text(r, date, QStringLiteral("hh:nn"));
    const QString timeAfter = FormatDateTime(QStringLiteral("hh:nn"), Now());
    QVERIFY2(time == timeBefore || time == timeAfter, qPrintable(time));
    const QString dayBefore = FormatDateTime(QStringLiteral("dd.mm.yyyy"), Now());
    // With no format, Date gives the day in the form "dd.mm.yyyy".
    const QString day = Text(r, date);
    const QString dayAfter = FormatDateTime(QStringLiteral("dd.mm.yyyy"), Now());
    QVERIFY2(day == dayBefore || day == dayAfter, qPrintable(day));
  }

  void FieldPlaceholderAndBinding()
  {
    TbfwVarFunctions r;
    RegisterSystemVarFunctions(&r);
    RegisterDocumentInfoVarFunctions(&r);
    const QUuid field = VarFuncDocumentInfo::FieldID();
    const QString number = VarFuncDocumentInfo::FieldKeys().first();
    // Until a handler is bound, Field answers with "Wert von" followed directly by the function
    // name, with no space between them.
    QCOMPARE(Text(r, field, QString(), 0, number), QStringLiteral("Wert vonField"));
    // Option 2 applies to the placeholder too.
    QCOMPARE(Text(r, field, QString(), 2, number), QStringLiteral("WERT VONFIELD"));
    QStringList asked;
    // The bound handler takes over the document-information functions and receives the same
    // parameter list that Text built.
    BindDocumentInfoHandler(
        [&asked](TbfwCustomVarFunction *, const QString &, int, const TStringList &AParams, QVariant &AValue) {
          asked << AParams.Values(VarFuncParamName());
          AValue = QStringLiteral("2024-17");
        },
        &r);
    QCOMPARE(Text(r, field, QString(), 0, number), QStringLiteral("2024-17"));
    // The handler was called once, with the field key from the parameter.
    QCOMPARE(asked, QStringList{number});
    // The System functions keep their providers.
    QCOMPARE(Text(r, VarFuncSystem::ComputerID()), TbfwWindows::ComputerName());
  }

  // The program's registry is filled once, System first.
  void ProcessRegistry()
  {
    // These calls use the program's registry instead of a local one, so the state carries over to
    // any later test in the same run.
    RegisterSystemVarFunctions();
    RegisterDocumentInfoVarFunctions();
    RegisterSystemVarFunctions();
    // Five functions in all: four System functions and Field, with the repeated System
    // registration adding nothing.
    QCOMPARE(bfwVarFunctions()->Count(), 5);
    // Field comes last, at index 4, because the System functions are registered first.
    QCOMPARE(bfwVarFunctions()->Find(VarFuncDocumentInfo::FieldID()), 4);
  }
};

TRALO_TEST(VarFunctions)
#include "tst_VarFunctions.moc"
