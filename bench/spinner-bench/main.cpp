// The spinner's lookups on a calculation database with 100,000 persons,
// through the control as a form sets it up (the program's person list
// field, German order): the median of 100 auto-completions, 100 steps to
// the next entry and 100 full-text searches, each with its own text. Prints
//   rows=... autocomplete_ms=... spin_ms=... fulltext_ms=...
// Usage: spinner-bench [rows]
#include "database/ubfwSQLiteDataModule.h"
#include "database/ui/uBCSpinner.h"
#include "framework/ubfwConnectionString.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const char *const KSyllables[] = {"mü", "ler", "mei", "er", "sch", "ba", "ch", "hof", "stä", "de", "li",
                                  "wa", "gner", "ber", "ger", "zi", "eg", "frü", "kel", "rö", "sti", "an"};

// The syllable count is drawn evenly from AMin to AMax; Word(R, 1, 3) joins 1 to 3 syllables. AMin
// must be at least 1, because w[0] is upper-cased.
QString Word(QRandomGenerator &R, int AMin, int AMax)
{
  QString w;
  const int n = AMin + int(R.bounded(AMax - AMin + 1));
  for (int i = 0; i < n; ++i)
    w += QString::fromUtf8(KSyllables[R.bounded(int(std::size(KSyllables)))]);
  w[0] = w[0].toUpper();
  return w;
}

// The vector is taken by value and sorted, and the element at size/2 is returned. For 100 values
// that is index 50, the upper of the two middle values. An empty vector gives 0.
double Median(std::vector<double> AValues)
{
  std::sort(AValues.begin(), AValues.end());
  return AValues.empty() ? 0.0 : AValues[AValues.size() / 2];
}

int Fail(const QString &AMsg)
{
  std::fprintf(stderr, "spinner-bench: %s\n", qPrintable(AMsg));
  return 1;
}

} // namespace

int main(int argc, char **argv)
{
  // Unless a platform is given, Qt runs offscreen, so the widgets need no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  const int Rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
  QTemporaryDir Dir;
  if (!Dir.isValid())
    return Fail(Dir.errorString());
  const QString File = Dir.filePath(QStringLiteral("spinner.qldb"));

  TbfwSQLiteDataModule Data;
  Data.SetDatabaseStructure(dsTraloCalculation);
  Data.SetSilentProgress(true);
  TbfwDBConnectionString C;
  C.SetProvider(cspACRFile);
  C.SetFilename(File);
  if (Data.CreateDatabaseLocal(File) != 0 || !Data.Connect(C.SaveToString(false)))
    return Fail(Data.LastErrorMsg());

  // The fixed seed 4711 makes every run insert the same names and choose the same lookup texts.
  QRandomGenerator R(4711);
  QStringList Names;
  // All rows are inserted in one transaction through one prepared statement that is reset and
  // rebound for each row. PersonID is 1000+I, HoralisID is I, and Vorname is NULL on every fourth
  // row, for example I=4 or I=8.
  try {
    TSQLiteTransaction T(Data.DB());
    auto Insert = Data.DB().Prepare(QStringLiteral(
        "INSERT INTO tPerson (PersonID, FkAnrede, FkAdressformat, Name, Vorname, Adresse, PLZOrt, LogLocked, "
        "FkStandardAdresse, HoralisID, LogVersion) VALUES (?, 1, 1, ?, ?, ?, ?, 0, 0, ?, 1)"));
    for (int I = 1; I <= Rows; ++I) {
      const QString Name = Word(R, 1, 3);
      Names << Name;
      Insert->Reset();
      const QString Street = Word(R, 1, 2) + QStringLiteral("strasse ") + QString::number(I % 97);
      const QString Place = QString::number(1000 + I % 9000) + QLatin1Char(' ') + Word(R, 1, 2);
      Insert->BindAll({1000 + I, Name, I % 4 == 0 ? QVariant() : QVariant(Word(R, 1, 2)), Street, Place, I});
      Insert->Execute();
    }
    T.Commit();
  } catch (const Exception &E) {
    return Fail(E.Message());
  }

  // The placeholder is registered before the list field "<PersonListfield>" names it and before
  // Loaded() runs.
  RegisterSpinnerPlaceholder(QStringLiteral("PersonListfield"), QStringLiteral("ISNULL( Name + ', ' + Vorname, Name )"));
  TBCSpinner S;
  S.SetSpinType(stDB);
  TSpinDBProps &Db = S.DatabaseOptions();
  Db.SetDatamodule(&Data);
  Db.Table = QStringLiteral("tPerson p");
  Db.KeyField = QStringLiteral("PersonID");
  Db.ListField = QStringLiteral("<PersonListfield>");
  Db.AdditionalFields = QStringLiteral("PLZOrt,Adresse");
  Db.InfoFields = QStringLiteral("Adresse,#13,PLZOrt");
  S.Loaded();

  std::vector<double> Complete, Spin, FullText;
  QElapsedTimer T;
  int Found = 0;
  try {
    for (int I = 0; I < 100; ++I) {
      const QString Name = Names.at(int(R.bounded(Names.size())));
      // What a user types: the beginning of a name.
      S.SetTextInternal(Name.left(2 + int(R.bounded(3))));
      T.start();
      Db.DoAutoComplete();
      Complete.push_back(T.nsecsElapsed() / 1e6);
      Found += S.ID().isEmpty() ? 0 : 1;

      T.start();
      // The step starts from the entry the completion just chose.
      S.Spin(1);
      Spin.push_back(T.nsecsElapsed() / 1e6);

      // A piece from inside a name or a place.
      const QString Inner = Name.size() > 4 ? Name.mid(1, 3) : Name;
      S.SetTextInternal(Inner);
      T.start();
      Db.DoFullTextSearch(true);
      FullText.push_back(T.nsecsElapsed() / 1e6);
    }
  } catch (const Exception &E) {
    return Fail(E.Message());
  }
  if (Found == 0)
    return Fail(QStringLiteral("keine Vervollständigung gefunden"));
  std::printf("rows=%d autocomplete_ms=%.2f spin_ms=%.2f fulltext_ms=%.2f\n", Rows, Median(Complete), Median(Spin),
              Median(FullText));
  return 0;
}
