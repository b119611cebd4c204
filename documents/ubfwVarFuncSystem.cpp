/*
 * Supplies the values of the System document variables and registers them with a variable-function
 * registry. RegisterSystemVarFunctions adds the category and four functions, all with the static
 * HandleGetValue as their callback. When a document asks for a value, HandleGetValue chooses a
 * branch by the sender's ID, fills AValue and then applies the options. The Application, Computer
 * and User functions each get one required GUID parameter "Typ", whose lookup list holds the key a
 * document stores, but only the Application branch reads that key.
 */
#include "documents/ubfwVarFuncSystem.h"

#include "framework/ubfwApplication.h"
#include "framework/ubfwWindows.h"
#include "platform/rtl/rtlFormat.h"

#include <QCoreApplication>

using namespace VarFuncSystem;

void TbfwVarFuncSystemHandler::HandleGetValue(TbfwCustomVarFunction *ASender, const QString &AFormat,
                                              int AOptions, const TStringList &AParams, QVariant &AValue)
{
  // The base handling runs first; for the four known IDs the branches below then overwrite AValue,
  // and for any other ID it is left as the base call made it.
  TbfwVarFunctionsCallHandler::HandleGetValue(ASender, AFormat, AOptions, AParams, AValue);
  const QUuid id = ASender->ID;
  if (id == DateID()) {
    try {
      // An empty format falls back to the same "dd/mm/yyyy" the Date function registers as its
      // Format. A format that makes FormatDateTime throw gives Unassigned instead of an error.
      AValue = FormatDateTime(AFormat.isEmpty() ? QStringLiteral("dd/mm/yyyy") : AFormat, Now());
    } catch (const Exception &) {
      AValue = Unassigned();
    }
  } else if (id == ApplicationID()) {
    // The parameter's value is the lookup key stored for "Typ". For a missing or unknown key
    // neither branch matches, and AValue keeps what the base call left.
    const QString key = AParams.Values(VarFuncParamName());
    const TbfwApplicationInfo &info = bfwApplication().Info();
    if (key == ApplicationNameKey())
      AValue = info.Name;
    else if (key == ApplicationVersionKey())
      AValue = info.Version.Version;
  } else if (id == ComputerID()) {
    // Computer and User ignore their "Typ" parameter, since each offers a single lookup.
    AValue = TbfwWindows::ComputerName();
  } else if (id == UserID()) {
    AValue = TbfwWindows::WindowsUsername();
  }
  // The options are applied to every result, Unassigned included.
  ProcessOptionen(AValue, AOptions);
}

void RegisterSystemVarFunctions(TbfwVarFunctions *ARegistry)
{
  // The category ID marks a registry as done, so a second call adds neither the category nor any
  // function.
  for (int i = 0; i < ARegistry->Categories().Count(); ++i)
    if (ARegistry->Categories().Items(i)->CategoryID == CategoryID())
      return;
  ARegistry->Categories().Add(CategoryID(), QCoreApplication::translate("bfwVarFunctions", "System"));
  // One handler serves all four functions and tells them apart by ASender->ID.
  const TbfwVarFuncGetValueEvent handler = &TbfwVarFuncSystemHandler::HandleGetValue;

  TbfwVarFunction *f = ARegistry->Add(CategoryID(), DateID(), vftFunction, vftDateTime, QStringLiteral("Date"),
                                      QString(), handler);
  f->Format = QStringLiteral("dd/mm/yyyy");

  // A function whose one required parameter "Typ" chooses among lookups.
  const auto withTyp = [&](const QUuid &AID, const QUuid &AParamID, const QString &AName,
                           const QList<QPair<QString, QString>> &ALookups) {
    TbfwVarFunction *fn = ARegistry->Add(CategoryID(), AID, vftFunction, vftString, AName, QString(), handler);
    // Each function gets its own parameter ID, passed in as AParamID.
    TbfwVarFunctionParameter *p = fn->Parameters.Add(AParamID, vftGUID, QStringLiteral("Typ"), QString());
    p->RequiredParam = true;
    for (const auto &l : ALookups)
      p->LookupValues().Add(l.first + QLatin1Char('=') + l.second);
  };
  withTyp(ApplicationID(), QUuid(QStringLiteral("{3A575E9A-D36B-4C2D-81C3-166C14A066C5}")),
          QStringLiteral("Application"),
          {{ApplicationNameKey(), QStringLiteral("Name")}, {ApplicationVersionKey(), QStringLiteral("Version")}});
  withTyp(ComputerID(), QUuid(QStringLiteral("{C8B392A6-FA3C-4C6A-BF48-AC5E852756A9}")), QStringLiteral("Computer"),
          {{ComputerNameKey(), QStringLiteral("ComputerName")}});
  withTyp(UserID(), QUuid(QStringLiteral("{6E8322B3-178F-4224-A296-3DDDAC05FEDC}")), QStringLiteral("User"),
          {{UserNameKey(), QStringLiteral("UserName")}});
}
