/*
 * Tests the connection-string, URI and connection-resource classes by setting their parts, writing
 * them as comma text and reading that text back. TbfwDBConnectionString turns provider, server,
 * database, filename, user, password and "#"-prefixed extra parameters into comma-separated
 * name=value items, quoting those that contain blanks, commas or quotes. TbfwURI splits a text
 * into protocol, filename, host, port and document and writes it back in one normalized form. A
 * resource pairs a URI with a description and a last-used date, and a resources list nests each
 * resource's text in its own, sorts by a chosen mode and finds items by URI. Round-trip tests load
 * into objects that hold stale values, to show that loading replaces every part.
 */
#include "TraloTest.h"

#include "framework/ubfwConnectionString.h"
#include "framework/ubfwDataConverter.h"
#include "platform/rtl/rtlClasses.h"

// Registers the enums so they can serve as QTest column types.
Q_DECLARE_METATYPE(TbfwConnectionStringProvider)
Q_DECLARE_METATYPE(TbfwConnectionType)

class ConnectionString : public QObject
{
  Q_OBJECT

private:
  // Collects each item's written URI in list order, so a sort result can be compared as one string
  // list.
  static QStringList Uris(const TbfwCustomConnectionResources &AList)
  {
    QStringList r;
    for (int i = 0; i < AList.Count(); ++i)
      r.append(AList.Items(i)->URI().URI());
    return r;
  }

  // Builds one resource's comma text, as the list writes it, so unsorted entries can be fed to
  // LoadFromString.
  static QString Entry(const QString &AUri, const QString &ADescription, TDateTime ADate)
  {
    TbfwCustomConnectionResource r;
    r.URI().SetURI(AUri);
    r.SetDescription(ADescription);
    r.SetLastUsedDate(ADate);
    return r.Commatext();
  }

private Q_SLOTS:
  // Maps each provider to its name; the empty name belongs to the undefined provider.
  void ProviderText_data()
  {
    QTest::addColumn<TbfwConnectionStringProvider>("provider");
    QTest::addColumn<QString>("text");
    QTest::newRow("undefined") << cspUndefinded << "";
    QTest::newRow("SQLOLEDB") << cspSQLOLEDB << "SQLOLEDB";
    QTest::newRow("SQLNCLI") << cspSQLNCLI << "SQLNCLI";
    QTest::newRow("ACRFILE") << cspACRFile << "ACRFILE";
    QTest::newRow("ACRMEMORY") << cspACRMemory << "ACRMEMORY";
    QTest::newRow("ACRSERVER") << cspACRServer << "ACRSERVER";
  }

  // The second half reads the name back in lower case, so the lookup must ignore case. Starting
  // from another provider shows that the setter replaces it, even with undefined for the empty
  // name.
  void ProviderText()
  {
    QFETCH(TbfwConnectionStringProvider, provider);
    QFETCH(QString, text);
    TbfwDBConnectionString cs;
    cs.SetProvider(provider);
    QCOMPARE(cs.ProviderStr(), text);

    TbfwDBConnectionString other;
    other.SetProvider(cspACRServer);
    other.SetProviderStr(text.toLower());
    QCOMPARE(other.Provider(), provider);
  }

  // An unknown name sets the provider to undefined rather than keeping the old one. Loading a text
  // with an unknown provider still reads the other items.
  void UnknownProviderText()
  {
    TbfwDBConnectionString cs;
    cs.SetProvider(cspSQLNCLI);
    cs.SetProviderStr(QStringLiteral("MSDASQL"));
    QCOMPARE(cs.Provider(), cspUndefinded);
    cs.LoadFromString(QStringLiteral("provider=Oracle,server=x"));
    QCOMPARE(cs.Provider(), cspUndefinded);
    QCOMPARE(cs.Server(), QStringLiteral("x"));
  }

  // Each row gives the parts and two expected texts, one with and one without user and password.
  void SaveToString_data()
  {
    QTest::addColumn<TbfwConnectionStringProvider>("provider");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("filename");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("withCredentials");
    QTest::addColumn<QString>("withoutCredentials");

    QTest::newRow("SQLOLEDB")
        << cspSQLOLEDB << "srv\\SQLEXPRESS" << "Kalk" << "" << "sa" << "geheim"
        << "provider=SQLOLEDB,server=srv\\SQLEXPRESS,database=Kalk,user=sa,password=geheim"
        << "provider=SQLOLEDB,server=srv\\SQLEXPRESS,database=Kalk";
    // Items containing a blank, a comma or a quote are wrapped in double quotes as a whole, and
    // inner quotes are doubled.
    QTest::newRow("SQLNCLI")
        << cspSQLNCLI << "db01" << "Tralo 2024" << "" << "Hans Muster" << "a,b\"c"
        << "provider=SQLNCLI,server=db01,\"database=Tralo 2024\",\"user=Hans Muster\","
           "\"password=a,b\"\"c\""
        << "provider=SQLNCLI,server=db01,\"database=Tralo 2024\"";
    // The filename with a blank is quoted as a whole item. Empty parts are left out, so neither
    // server nor user appears.
    QTest::newRow("ACRFILE")
        << cspACRFile << "" << "" << "/home/anna/Kalkulation Muster.qldb" << "" << "pw"
        << "provider=ACRFILE,\"filename=/home/anna/Kalkulation Muster.qldb\",password=pw"
        << "provider=ACRFILE,\"filename=/home/anna/Kalkulation Muster.qldb\"";
    QTest::newRow("ACRMEMORY")
        << cspACRMemory << "" << "mem1" << "" << "" << ""
        << "provider=ACRMEMORY,database=mem1"
        << "provider=ACRMEMORY,database=mem1";
    QTest::newRow("ACRSERVER")
        << cspACRServer << "host:10487" << "db" << "C:\\x.qldb" << "u" << "p"
        << "provider=ACRSERVER,server=host:10487,database=db,filename=C:\\x.qldb,user=u,password=p"
        << "provider=ACRSERVER,server=host:10487,database=db,filename=C:\\x.qldb";
    // The undefined provider writes no provider item at all.
    QTest::newRow("undefined writes no provider")
        << cspUndefinded << "s" << "" << "" << "" << ""
        << "server=s" << "server=s";
    // All parts empty give an empty text in both forms.
    QTest::newRow("all empty") << cspUndefinded << "" << "" << "" << "" << "" << "" << "";
  }

  void SaveToString()
  {
    QFETCH(TbfwConnectionStringProvider, provider);
    QFETCH(QString, server);
    QFETCH(QString, database);
    QFETCH(QString, filename);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, withCredentials);
    QFETCH(QString, withoutCredentials);

    TbfwDBConnectionString cs;
    cs.SetProvider(provider);
    cs.SetServer(server);
    cs.SetDatabase(database);
    cs.SetFilename(filename);
    cs.SetUser(user);
    cs.SetPassword(password);
    QCOMPARE(cs.SaveToString(true), withCredentials);
    QCOMPARE(cs.SaveToString(false), withoutCredentials);

    // Stale user and password before loading show that every part is taken from the text.
    TbfwDBConnectionString loaded;
    loaded.SetUser(QStringLiteral("stale"));
    loaded.SetPassword(QStringLiteral("stale"));
    loaded.LoadFromString(withCredentials);
    QCOMPARE(loaded.Provider(), provider);
    QCOMPARE(loaded.Server(), server);
    QCOMPARE(loaded.Database(), database);
    QCOMPARE(loaded.Filename(), filename);
    QCOMPARE(loaded.User(), user);
    QCOMPARE(loaded.Password(), password);

    // Without credentials every part is replaced, so none survives.
    loaded.LoadFromString(withoutCredentials);
    QCOMPARE(loaded.Server(), server);
    QCOMPARE(loaded.User(), QString());
    QCOMPARE(loaded.Password(), QString());
  }

  // Saving without credentials must leave out the password value, the password item and the user
  // item, even when extra parameters follow them.
  void PasswordOnlyWithCredentials()
  {
    TbfwDBConnectionString cs;
    cs.SetProvider(cspSQLOLEDB);
    cs.SetServer(QStringLiteral("srv"));
    cs.SetUser(QStringLiteral("sa"));
    cs.SetPassword(QStringLiteral("Xq7-secret"));
    cs.SetParams(QStringLiteral("exklusive"), QStringLiteral("1"));
    const QString without = cs.SaveToString(false);
    QVERIFY(!without.contains(QStringLiteral("Xq7-secret")));
    QVERIFY(!without.contains(QStringLiteral("password"), Qt::CaseInsensitive));
    QVERIFY(!without.contains(QStringLiteral("user="), Qt::CaseInsensitive));
    QVERIFY(cs.SaveToString(true).contains(QStringLiteral("password=Xq7-secret")));
  }

  // Extra parameters are written after the fixed parts, in the order they were set, with "#"
  // before each name. Names are looked up ignoring case, and an unknown name gives an empty
  // string.
  void ExtraParameters()
  {
    TbfwDBConnectionString cs;
    cs.SetProvider(cspACRFile);
    cs.SetFilename(QStringLiteral("/data/a.qldb"));
    cs.SetParams(QStringLiteral("exklusive"), QStringLiteral("1"));
    cs.SetParams(QStringLiteral("autodbupdate"), QStringLiteral("1"));
    cs.SetParams(QStringLiteral("note"), QStringLiteral("a b"));
    QCOMPARE(cs.Params(QStringLiteral("EXKLUSIVE")), QStringLiteral("1"));
    QCOMPARE(cs.Params(QStringLiteral("noversioncheck")), QString());
    QCOMPARE(cs.SaveToString(false),
             QStringLiteral("provider=ACRFILE,filename=/data/a.qldb,#exklusive=1,#autodbupdate=1,"
                            "\"#note=a b\""));

    // Setting an empty value removes the parameter, so it disappears from ParamNames while the
    // others keep their order.
    cs.SetParams(QStringLiteral("autodbupdate"), QString());
    QCOMPARE(cs.ParamNames(), QStringList({QStringLiteral("exklusive"), QStringLiteral("note")}));

    // The preset parameter is gone after loading, so loading replaces the extra parameters too.
    // The reloaded object writes the same text it was loaded from.
    TbfwDBConnectionString loaded;
    loaded.SetParams(QStringLiteral("emptydatabase"), QStringLiteral("1"));
    loaded.LoadFromString(cs.SaveToString(false));
    QCOMPARE(loaded.Params(QStringLiteral("emptydatabase")), QString());
    QCOMPARE(loaded.Params(QStringLiteral("exklusive")), QStringLiteral("1"));
    QCOMPARE(loaded.Params(QStringLiteral("note")), QStringLiteral("a b"));
    QCOMPARE(loaded.SaveToString(false), cs.SaveToString(false));

    // Clear removes the extra parameters only.
    loaded.Clear();
    QCOMPARE(loaded.ParamNames(), QStringList());
    QCOMPARE(loaded.Filename(), QStringLiteral("/data/a.qldb"));
    QCOMPARE(loaded.Provider(), cspACRFile);
  }

  // A name containing "=", an empty name and a name of 101 characters are rejected; exactly 100
  // characters is accepted.
  void ExtraParameterNames()
  {
    TbfwDBConnectionString cs;
    cs.SetParams(QStringLiteral("a=b"), QStringLiteral("1"));
    cs.SetParams(QString(), QStringLiteral("1"));
    cs.SetParams(QString(101, QLatin1Char('n')), QStringLiteral("1"));
    QCOMPARE(cs.ParamNames(), QStringList());
    cs.SetParams(QString(100, QLatin1Char('n')), QStringLiteral("1"));
    QCOMPARE(cs.ParamNames().size(), 1);

    // Loaded names are cut to 100 characters; "#" alone names nothing.
    const QString longName(150, QLatin1Char('x'));
    // The load also drops the 100-character "n" parameter set before it, so only the cut "x" name
    // remains.
    cs.LoadFromString(QStringLiteral("#") + longName + QStringLiteral("=v,#=w,Server=s,SERVER=t"));
    QCOMPARE(cs.ParamNames(), QStringList({QString(100, QLatin1Char('x'))}));
    QCOMPARE(cs.Params(QString(100, QLatin1Char('x'))), QStringLiteral("v"));
    // Names are found without regard to case; the first one counts.
    QCOMPARE(cs.Server(), QStringLiteral("s"));
  }

  // Data addresses the parts by index. 10 is accepted here and 11 is not; out-of-range indexes are
  // ignored when set and read as empty strings. Index 4 is the password.
  void DataByIndex()
  {
    TbfwDBConnectionString cs;
    cs.SetData(10, QStringLiteral("ten"));
    cs.SetData(11, QStringLiteral("ignored"));
    cs.SetData(-1, QStringLiteral("ignored"));
    QCOMPARE(cs.Data(10), QStringLiteral("ten"));
    QCOMPARE(cs.Data(11), QString());
    QCOMPARE(cs.Data(-1), QString());
    cs.SetData(4, QStringLiteral("pw"));
    QCOMPARE(cs.Password(), QStringLiteral("pw"));
  }

  // Each row reads a text and gives the expected parts and the written form.
  void UriRead_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<TbfwConnectionType>("protocol");
    QTest::addColumn<QString>("filename");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("written");

    QTest::newRow("server full") << "server://host:10487/db" << ctServer << "" << "host" << 10487
                                 << "db" << "server://host:10487/db";
    QTest::newRow("server host only") << "server://host" << ctServer << "" << "host" << 0 << ""
                                      << "server://host";
    QTest::newRow("server upper case") << "SERVER://Host/Db" << ctServer << "" << "Host" << 0 << "Db"
                                       << "server://Host/Db";
    // A port that is not a number, above 65535 or negative reads as 0. A port of 0 is left out of
    // the written form.
    QTest::newRow("port not a number") << "server://host:abc/db" << ctServer << "" << "host" << 0
                                       << "db" << "server://host/db";
    QTest::newRow("port above 65535") << "server://host:70000" << ctServer << "" << "host" << 0
                                      << "" << "server://host";
    QTest::newRow("port 65535") << "server://host:65535" << ctServer << "" << "host" << 65535 << ""
                                << "server://host:65535";
    QTest::newRow("negative port") << "server://host:-5" << ctServer << "" << "host" << 0 << ""
                                   << "server://host";
    // Only the first slash after the host starts the document, so a colon inside the document is
    // not taken as a port.
    QTest::newRow("document with colon") << "server://host/a:1/b" << ctServer << "" << "host" << 0
                                         << "a:1/b" << "server://host/a:1/b";
    QTest::newRow("plain windows path") << "C:\\x.qldb" << ctFile << "C:\\x.qldb" << "" << 0 << ""
                                        << "file://C:\\x.qldb";
    QTest::newRow("plain linux path") << "/home/anna/x y.qldb" << ctFile << "/home/anna/x y.qldb"
                                      << "" << 0 << "" << "file:///home/anna/x y.qldb";
    QTest::newRow("file") << "file:///data/A.qldb" << ctFile << "/data/A.qldb" << "" << 0 << ""
                          << "file:///data/A.qldb";
    // An unknown scheme is treated as a file, and the rest after "//" becomes the filename.
    QTest::newRow("other scheme") << "http://h/x" << ctFile << "h/x" << "" << 0 << ""
                                  << "file://h/x";
    QTest::newRow("empty") << "" << ctFile << "" << "" << 0 << "" << "file://";
  }

  void UriRead()
  {
    QFETCH(QString, text);
    QFETCH(TbfwConnectionType, protocol);
    QFETCH(QString, filename);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, document);
    QFETCH(QString, written);

    // Stale host, port and document show that SetURI resets every part, even the parts the new
    // text does not give.
    TbfwURI uri;
    uri.SetHost(QStringLiteral("stale"));
    uri.SetPort(99);
    uri.SetDocument(QStringLiteral("stale"));
    uri.SetURI(text);
    QCOMPARE(uri.Protocol(), protocol);
    QCOMPARE(uri.Filename(), filename);
    QCOMPARE(uri.Host(), host);
    QCOMPARE(int(uri.Port()), port);
    QCOMPARE(uri.Document(), document);
    QCOMPARE(uri.URI(), written);
  }

  // The protocol follows the last setter: SetHost switches to server and SetFilename switches back
  // to file. Clear empties every part and returns to file with port 0.
  void UriProperties()
  {
    TbfwURI uri;
    QCOMPARE(uri.Protocol(), ctFile);
    QCOMPARE(uri.URI(), QStringLiteral("file://"));
    uri.SetHost(QStringLiteral("srv"));
    QCOMPARE(uri.Protocol(), ctServer);
    uri.SetPort(1433);
    uri.SetDocument(QStringLiteral("Kalk"));
    QCOMPARE(uri.URI(), QStringLiteral("server://srv:1433/Kalk"));
    uri.SetFilename(QStringLiteral("/a.qldb"));
    QCOMPARE(uri.Protocol(), ctFile);
    QCOMPARE(uri.URI(), QStringLiteral("file:///a.qldb"));
    uri.Clear();
    QCOMPARE(uri.Filename(), QString());
    QCOMPARE(uri.Host(), QString());
    QCOMPARE(uri.Document(), QString());
    QCOMPARE(int(uri.Port()), 0);
    QCOMPARE(uri.Protocol(), ctFile);
  }

  // A resource's comma text has the items u, d and l for URI, description and date. The date is
  // written as date, "T" and time, and the l item is left out when the date is 0.
  void ResourceCommatext_data()
  {
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("description");
    QTest::addColumn<double>("date");
    QTest::addColumn<QString>("text");

    const TDateTime day = EncodeDate(2024, 1, 31);
    // An empty description writes no d item, and the URI with a blank is quoted as a whole item.
    QTest::newRow("file with blank")
        << "/home/anna/Muster AG.qldb" << "" << day + EncodeTime(13, 5, 9, 0)
        << "\"u=file:///home/anna/Muster AG.qldb\",l=2024-01-31T13:05:09";
    // Quotes inside the description are doubled within the quoted item.
    QTest::newRow("server with description")
        << "server://srv:10487/db" << "Zentrale \"Nord\"" << 0.0
        << "u=server://srv:10487/db,\"d=Zentrale \"\"Nord\"\"\"";
    // At midnight only "T" follows the date; one minute later the time is written in full.
    QTest::newRow("midnight")
        << "/a.qldb" << "A" << day << "u=file:///a.qldb,d=A,l=2024-01-31T";
    QTest::newRow("one minute after midnight")
        << "/a.qldb" << "" << day + EncodeTime(0, 1, 0, 0)
        << "u=file:///a.qldb,l=2024-01-31T00:01:00";
  }

  // Stale description and date before loading must not survive SetCommatext. Writing the loaded
  // object again must give the same text.
  void ResourceCommatext()
  {
    QFETCH(QString, uri);
    QFETCH(QString, description);
    QFETCH(double, date);
    QFETCH(QString, text);

    TbfwCustomConnectionResource r;
    r.URI().SetURI(uri);
    r.SetDescription(description);
    r.SetLastUsedDate(date);
    QCOMPARE(r.Commatext(), text);

    TbfwCustomConnectionResource loaded;
    loaded.SetDescription(QStringLiteral("stale"));
    loaded.SetLastUsedDate(1);
    loaded.SetCommatext(text);
    QCOMPARE(loaded.URI().URI(), r.URI().URI());
    QCOMPARE(loaded.Description(), r.Description());
    QCOMPARE(loaded.LastUsedDate(), date);
    QCOMPARE(loaded.Commatext(), text);
  }

  void ResourceDescriptionFallback()
  {
    TbfwCustomConnectionResource r;
    r.URI().SetURI(QStringLiteral("/home/x.qldb"));
    QCOMPARE(r.Description(), QStringLiteral("/home/x.qldb"));
    r.URI().SetURI(QStringLiteral("server://srv:1/db"));
    QCOMPARE(r.Description(), QStringLiteral("srv"));
    r.SetDescription(QStringLiteral("Mine"));
    QCOMPARE(r.Description(), QStringLiteral("Mine"));
    r.Clear();
    QCOMPARE(r.Description(), QString());
    QCOMPARE(r.LastUsedDate(), 0.0);
    QCOMPARE(r.URI().URI(), QStringLiteral("file://"));
  }

  // An unreadable date sets the date to 0, while the other items still load.
  void ResourceBadDate()
  {
    TbfwCustomConnectionResource r;
    r.SetCommatext(QStringLiteral("u=server://h,d=D,l=2024-99-99T"));
    QCOMPARE(r.URI().Host(), QStringLiteral("h"));
    QCOMPARE(r.Description(), QStringLiteral("D"));
    QCOMPARE(r.LastUsedDate(), 0.0);
  }

  // The list writes each resource's comma text as one item of its own comma text, so quotes are
  // doubled twice: one quote in a description becomes four.
  void ListQuotesTwice()
  {
    TbfwConnectionResources list;
    auto *a = list.Add();
    a->URI().SetURI(QStringLiteral("/home/anna/Muster AG.qldb"));
    a->SetDescription(QStringLiteral("Muster \"AG\""));
    a->SetLastUsedDate(EncodeDate(2024, 1, 31) + EncodeTime(13, 5, 9, 0));
    auto *b = list.Add();
    b->URI().SetURI(QStringLiteral("server://srv/db"));

    const QString text = list.SaveToString();
    QCOMPARE(text,
             QStringLiteral("\"\"\"u=file:///home/anna/Muster AG.qldb\"\",\"\"d=Muster \"\"\"\"AG\"\"\"\"\"\","
                            "l=2024-01-31T13:05:09\",u=server://srv/db"));

    TbfwConnectionResources loaded;
    loaded.LoadFromString(text);
    QCOMPARE(loaded.Count(), 2);
    QCOMPARE(loaded.Items(0)->URI().Filename(), QStringLiteral("/home/anna/Muster AG.qldb"));
    QCOMPARE(loaded.Items(0)->Description(), QStringLiteral("Muster \"AG\""));
    QCOMPARE(loaded.Items(1)->URI().Host(), QStringLiteral("srv"));
    QCOMPARE(loaded.SaveToString(), text);
  }

  // The expected orders after loading unsorted entries in each mode. The entry with date 0 and
  // description "zz" ends last in each mode.
  void ListLoadOrder_data()
  {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("expected");

    // Equal dates keep their load order, so b1 stays before b2.
    QTest::newRow("last date descending")
        << int(crsmLastDateDESC)
        << QStringList{"file:///c", "file:///b1", "file:///b2", "file:///a", "server://never"};
    // Sorting by description ignores case here: "Beta" and "beta" sit together after "alpha", and
    // the tie keeps load order.
    QTest::newRow("description")
        << int(crsmDescription)
        << QStringList{"file:///a", "file:///b1", "file:///b2", "file:///c", "server://never"};
    QTest::newRow("uri")
        << int(crsmURI)
        << QStringList{"file:///a", "file:///b1", "file:///b2", "file:///c", "server://never"};
  }

  void ListLoadOrder()
  {
    QFETCH(int, mode);
    QFETCH(QStringList, expected);
    const TDateTime day = EncodeDate(2024, 3, 1);
    TStringList items;
    items.Add(Entry(QStringLiteral("server://never"), QStringLiteral("zz"), 0));
    items.Add(Entry(QStringLiteral("/a"), QStringLiteral("alpha"), day + 1));
    items.Add(Entry(QStringLiteral("/b1"), QStringLiteral("Beta"), day + 2));
    items.Add(Entry(QStringLiteral("/b2"), QStringLiteral("beta"), day + 2));
    items.Add(Entry(QStringLiteral("/c"), QStringLiteral("Gamma"), day + 3));

    TbfwConnectionResources list;
    list.SetSortMode(TbfwCustomConnectionResourcesSortMode(mode));
    list.LoadFromString(items.CommaText());
    QCOMPARE(Uris(list), expected);
  }

  // Sorting by description, with every description the same, must keep load order too.
  void ListEqualDatesKeepPosition()
  {
    // Twelve entries of one date: positions 10 and 11 must not sort as text before 2.
    TStringList items;
    QStringList expected;
    for (int i = 0; i < 12; ++i) {
      items.Add(Entry(QStringLiteral("/f%1").arg(i), QStringLiteral("same"), EncodeDate(2024, 5, 5)));
      expected.append(QStringLiteral("file:///f%1").arg(i));
    }
    TbfwConnectionResources list;
    list.LoadFromString(items.CommaText());
    QCOMPARE(Uris(list), expected);
    list.SetSortMode(crsmDescription);
    QCOMPARE(Uris(list), expected);
  }

  // Changing the sort mode re-sorts the existing items in place. Items with equal keys keep the
  // order the previous sort left them in.
  void SortModeResortsWithoutLoss()
  {
    TbfwConnectionResources list;
    auto *older = list.Add();
    older->URI().SetURI(QStringLiteral("/z"));
    older->SetDescription(QStringLiteral("A"));
    older->SetLastUsedDate(EncodeDate(2024, 1, 1));
    auto *twin = list.Add();
    twin->URI().SetURI(QStringLiteral("/y"));
    twin->SetDescription(QStringLiteral("B"));
    twin->SetLastUsedDate(EncodeDate(2024, 1, 1));
    auto *newer = list.Add();
    newer->URI().SetURI(QStringLiteral("server://h"));
    newer->SetLastUsedDate(EncodeDate(2024, 6, 1) + EncodeTime(8, 0, 0, 0));

    list.SetSortMode(crsmDescription);
    // The third item has no description, so it sorts by its fallback, the host "h", after "A" and
    // "B".
    QCOMPARE(Uris(list), QStringList({"file:///z", "file:///y", "server://h"}));
    list.SetSortMode(crsmURI);
    QCOMPARE(Uris(list), QStringList({"file:///y", "file:///z", "server://h"}));
    list.SetSortMode(crsmLastDateDESC);
    // The two equal dates keep the order the URI sort left, y before z.
    QCOMPARE(Uris(list), QStringList({"server://h", "file:///y", "file:///z"}));
    QCOMPARE(list.Count(), 3);
    // The items are the same objects: pointers held elsewhere stay valid.
    QCOMPARE(list.Items(0), newer);
    QCOMPARE(list.SortMode(), crsmLastDateDESC);
  }

  // Loading replaces existing items. Empty items are skipped and surrounding blanks are trimmed,
  // so the second text loads one item.
  void ListEmptyTexts()
  {
    TbfwConnectionResources list;
    list.Add();
    list.LoadFromString(QString());
    QCOMPARE(list.Count(), 0);
    QCOMPARE(list.SaveToString(), QString());
    list.LoadFromString(QStringLiteral("\"\", u=/a ,"));
    QCOMPARE(Uris(list), QStringList({"file:///a"}));
  }

  // The list holds two files that differ only in case and two server entries that differ only by
  // port.
  void FindByURI_data()
  {
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<int>("index");
    QTest::newRow("file exact") << "file:///data/Kalk.qldb" << 0;
    QTest::newRow("file as plain path") << "/data/Kalk.qldb" << 0;
    // Filenames compare with case, so the lower-case name finds item 1 and the all-caps name finds
    // nothing; the scheme prefix ignores case.
    QTest::newRow("file other case") << "file:///data/kalk.qldb" << 1;
    QTest::newRow("file missing") << "file:///data/KALK.qldb" << -1;
    QTest::newRow("prefix case") << "FILE:///data/Kalk.qldb" << 0;
    // Host and document compare ignoring case, but the port must match; the text without a port
    // finds the entry without a port.
    QTest::newRow("host other case") << "SERVER://SRV:10487/Db" << 2;
    QTest::newRow("host other port") << "server://srv:1/db" << -1;
    QTest::newRow("host without port") << "server://srv/db" << 3;
    QTest::newRow("empty") << "" << -1;
  }

  void FindByURI()
  {
    QFETCH(QString, wanted);
    QFETCH(int, index);
    TbfwConnectionResources list;
    list.Add()->URI().SetURI(QStringLiteral("file:///data/Kalk.qldb"));
    list.Add()->URI().SetURI(QStringLiteral("file:///data/kalk.qldb"));
    list.Add()->URI().SetURI(QStringLiteral("server://srv:10487/db"));
    list.Add()->URI().SetURI(QStringLiteral("server://srv/db"));
    TbfwCustomConnectionResource *found = list.FindByURI(wanted);
    QCOMPARE(found, index < 0 ? nullptr : list.Items(index));
  }

  // Delete with an index out of range does nothing, and the second call removes the first item.
  void DeleteItem()
  {
    TbfwConnectionResources list;
    list.Add()->URI().SetURI(QStringLiteral("/a"));
    list.Add()->URI().SetURI(QStringLiteral("/b"));
    list.Delete(5);
    list.Delete(0);
    QCOMPARE(Uris(list), QStringList({"file:///b"}));
  }
};

TRALO_TEST(ConnectionString)
#include "tst_ConnectionString.moc"
