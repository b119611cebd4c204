// The update catalogue and the installed-products register
// ("TraloInstallation.config") from arbitrary bytes: the input is the
// register, then the catalogue (see Fuzz::Parts). The update list is
// filled as after a check; every module row it shows is one of the
// catalogue, and a module registered afterwards reads back with its build.
#include "FuzzSupport.h"
#include "updater/uTraloInstallation.h"
#include "updater/uUpdaterController.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  const QList<QByteArray> Parts = Fuzz::Parts(Fuzz::Bytes(AData, ASize));
  const QString Dir = Fuzz::Folder("updatecatalogue");
  Fuzz::WriteFile(Dir + QStringLiteral("/TraloInstallation.config"), Parts.first());

  TUpdaterEnvironment Env;
  Env.ProgramPath = Dir + QStringLiteral("/TraloUpdates");
  Env.TargetFolder = Dir;
  TUpdaterController C(Env);
  const QString Catalogue = TbfwXMLDoc::DecodeBytes(Parts.value(1));
  // As the check takes it: a text that is no catalogue lists nothing.
  if (Catalogue.isEmpty() || !C.Products().LoadXML(Catalogue) ||
      !C.Products().RootNode().FirstChildElement(QStringLiteral("products")))
    C.Products().Clear();
  C.FillUpdateList();

  TMemTable &Q = C.qUpdates();
  int Needed = 0;
  for (Q.First(); !Q.Eof(); Q.Next()) {
    const int Typ = Q.FieldByName(QStringLiteral("FkTyp")).AsInteger();
    FUZZ_CHECK(Typ >= 1 && Typ <= 3);
    if (Typ == 3) {
      FUZZ_CHECK(Q.FieldByName(QStringLiteral("ModuleID")).AsString().size() == 38);
      if (Q.FieldByName(QStringLiteral("Aktion")).AsInteger() == 2)
        ++Needed;
      (void)C.CurrentRowStatusText();
      (void)C.CanReinstallCurrent();
    }
  }
  FUZZ_CHECK(Needed <= C.UpdateCount());

  TTraloInstallationXML Register(Dir);
  const QString Module = QStringLiteral("{25A2B6B0-9DC7-40C2-980A-1A7C9BC3769D}");
  try {
    Register.RegisterModule(Module, 4711);
  } catch (const EIniFileException &) {
    return 0;
  }
  FUZZ_CHECK(TTraloInstallationXML(Dir).GetModuleBuildInstalled(Module.toLower()) == 4711);
  return 0;
}
