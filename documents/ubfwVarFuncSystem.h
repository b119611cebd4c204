#pragma once
// The document variables of the category "System": the date, the
// program's name and version, the computer name and the user name, which
// the framework can produce itself.
//
//   RegisterSystemVarFunctions();          // at start-up, before the
//   RegisterDocumentInfoVarFunctions();    // document-information variables
#include "documents/ubfwVarFunc.h"

namespace VarFuncSystem {
// Category and functions.
inline QUuid CategoryID() { return QUuid(QStringLiteral("{84E51CC6-8E84-4422-A489-60FBEF6040BA}")); }
inline QUuid DateID() { return QUuid(QStringLiteral("{C555220E-D292-4C01-9CEB-345694765D75}")); }
inline QUuid ApplicationID() { return QUuid(QStringLiteral("{A94D767C-F920-4F3A-9751-4287DA20105B}")); }
inline QUuid ComputerID() { return QUuid(QStringLiteral("{5A1FBCEA-00B7-4FA9-8F6E-D8F1B1A886EA}")); }
inline QUuid UserID() { return QUuid(QStringLiteral("{E37224CD-BDFD-469F-A6D0-E9FF19C24B4F}")); }
// Lookup keys of the parameters, as documents store them.
inline QString ApplicationNameKey() { return QStringLiteral("{636643BE-893F-4AFB-B1FA-792A308C1D3B}"); }
inline QString ApplicationVersionKey() { return QStringLiteral("{C5C8F9F4-1EA1-434D-ACD1-0F0EC6C48988}"); }
inline QString ComputerNameKey() { return QStringLiteral("{9F0849AB-CBDC-48F2-BB00-AED0424B8586}"); }
inline QString UserNameKey() { return QStringLiteral("{BC48A7F4-48CF-49FD-A7FE-9DBC47E8EDA3}"); }
} // namespace VarFuncSystem

// The provider of the System functions.
class TbfwVarFuncSystemHandler : public TbfwVarFunctionsCallHandler
{
public:
  // Date: now, formatted with AFormat or "dd/mm/yyyy". Application: the
  // identity's name or version text by the parameter "10" (nothing for
  // another key). Computer and User: the computer's and the user's name.
  // Then the options.
  static void HandleGetValue(TbfwCustomVarFunction *ASender, const QString &AFormat, int AOptions,
                             const TStringList &AParams, QVariant &AValue);
};

// Registers the category and its four functions once per registry.
void RegisterSystemVarFunctions(TbfwVarFunctions *ARegistry = bfwVarFunctions());
