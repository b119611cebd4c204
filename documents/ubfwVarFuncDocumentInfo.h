#pragma once
// The document variables of the category "Dokumentinformation": one
// function "Field" whose parameter chooses one of 18 facts of the open
// quote, its site, its customer and the own firm. The main window produces
// the values; until it binds its provider a placeholder answers
// "Wert von" + "Field".
//
//   RegisterDocumentInfoVarFunctions();                 // at start-up, after System
//   BindDocumentInfoHandler([this](auto... a) { ... }); // the main window
#include "documents/ubfwVarFunc.h"

namespace VarFuncDocumentInfo {
inline QUuid CategoryID() { return QUuid(QStringLiteral("{F7D20851-7B33-4801-806B-8B4DCC254863}")); }
inline QUuid FieldID() { return QUuid(QStringLiteral("{EB490E3E-4CF1-4D18-8420-635DBD0D5631}")); }
inline QUuid FeldnameID() { return QUuid(QStringLiteral("{A15E02CF-AB8A-4458-977A-669C9D15A061}")); }
// The lookup keys of the 18 facts, in their order. Documents store them;
// they never change.
QStringList FieldKeys();
} // namespace VarFuncDocumentInfo

// The placeholder provider.
class TbfwVarFuncDocumentInfoHandler : public TbfwVarFunctionsCallHandler
{
public:
  static void HandleGetValue(TbfwCustomVarFunction *ASender, const QString &AFormat, int AOptions,
                             const TStringList &AParams, QVariant &AValue);
};

// Registers the category, "Field", its parameter "Feldname" and the 18
// lookups (group + ": " + item, translated) once per registry.
void RegisterDocumentInfoVarFunctions(TbfwVarFunctions *ARegistry = bfwVarFunctions());

// Makes AHandler the provider of every function of the category.
void BindDocumentInfoHandler(TbfwVarFuncGetValueEvent AHandler, TbfwVarFunctions *ARegistry = bfwVarFunctions());
