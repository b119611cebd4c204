#pragma once
// The variable registry: the process-wide catalogue of document variables
// ("variable functions"). A function is known by its GUID, belongs to a
// category, has a data type, at most one parameter with lookup values, and
// produces its value through a callback. Field items keep only the GUID,
// a format, options and the parameter; when a document is printed each
// field asks the registry for its function and lets it produce the text.
//
//   TbfwVarFunctions *r = bfwVarFunctions();
//   r->Categories().Add(CatID, "System");
//   TbfwVarFunction *f = r->Add(CatID, ID, vftFunction, vftDateTime, "Date", "", &MyProvider);
//   TStringList Params;  Params.SetValues("10", LookupKey);   // the parameter
//   QString s = r->GetItem(r->Find(ID))->GetText("dd/mm/yyyy", 0, Params);
//
// A provider starts with TbfwVarFunctionsCallHandler::HandleGetValue (the
// value becomes Unassigned), sets what it knows and ends with
// ProcessOptionen, so options act before GetText formats the value.
// Registrations are explicit calls at start-up; only the UI thread uses the
// registry.
#include "platform/rtl/rtlClasses.h"
#include "platform/rtl/rtlVariant.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

enum TbfwVarFuncType { vftFunction, vftGlobalVariable, vftTempVariable };
enum TbfwVarFuncAvailability { vfaAlways, vfaFileOpen };
enum TbfwVarFuncDataType { vftString, vftInteger, vftFloat, vftDateTime, vftBoolean, vftGUID };

// Output options of a field (bits).
enum TbfwVarFuncOption { vfoLowerCase = 1, vfoUpperCase = 2, vfoRound5 = 4 };

// The name under which a caller passes the chosen parameter in AParams.
inline QString VarFuncParamName() { return QStringLiteral("10"); }

class TbfwCustomVarFunction;

// (ASender, AFormat, AOptions, AParams, AValue): the provider writes AValue.
using TbfwVarFuncGetValueEvent = std::function<void(TbfwCustomVarFunction *ASender, const QString &AFormat,
                                                    int AOptions, const TStringList &AParams, QVariant &AValue)>;

// One entry of a lookup list as a choice control shows it: the text and the
// index of its lookup line (-1 for the name=value lines of a text parameter).
struct TbfwVarFuncLookupEntry
{
  QString Text;
  int Index = -1;
  bool operator==(const TbfwVarFuncLookupEntry &) const = default;
};

class TbfwCustomVarFunction
{
public:
  TbfwCustomVarFunction() = default;
  virtual ~TbfwCustomVarFunction() = default;
  TbfwCustomVarFunction(const TbfwCustomVarFunction &) = delete;
  TbfwCustomVarFunction &operator=(const TbfwCustomVarFunction &) = delete;

  QString Name;
  QVariant DefaultValue; // stored only
  QUuid ID;
  QString Description;
  TbfwVarFuncGetValueEvent OnGetValue;
  TbfwVarFuncDataType DataType = vftString;
  // The value last produced; Unassigned after creation and ClearValue.
  QVariant Value = Unassigned();
  bool RequiredParam = false;

  // Name=value lines: a key (GUID text) = its display text. Created on
  // first access.
  TStringList &LookupValues();
  bool HasLookupValues() const;
  // Clears AItems, then for a text parameter the lookup lines as they are,
  // for any other type each line's display text with the line's index.
  void FillLookupControl(QList<TbfwVarFuncLookupEntry> &AItems) const;

  void ClearValue() { Value = Unassigned(); }

  // Lets the provider produce Value, then converts it to text by its type:
  // integers and floats with AFormat through FormatFloat (integers without a
  // format in plain digits, floats in the general form), dates with AFormat
  // through FormatDateTime (else the short date format), Booleans as "Ja" or
  // "Nein"; texts stay as they are; Null and Unassigned give empty text.
  // The text is stored back into Value and returned. AOptions are the
  // provider's to apply.
  virtual QString GetText(const QString &AFormat, int AOptions, const TStringList &AParams);

private:
  std::unique_ptr<TStringList> FLookupValues;
};

class TbfwVarFunctionParameter : public TbfwCustomVarFunction
{
};

class TbfwVarFunctionParameters
{
public:
  // RequiredParam stays false until the caller sets it.
  TbfwVarFunctionParameter *Add(const QUuid &AID, TbfwVarFuncDataType ADataType, const QString &AName,
                                const QString &ADescription);
  int Count() const { return int(FItems.size()); }
  // EListError outside 0..Count-1.
  TbfwVarFunctionParameter *Items(int AIndex) const;

private:
  std::vector<std::unique_ptr<TbfwVarFunctionParameter>> FItems;
};

class TbfwVarFunction : public TbfwCustomVarFunction
{
public:
  TbfwVarFunctionParameters Parameters; // only the first is used
  TbfwVarFuncType Typ = vftFunction;
  QString Format; // a suggestion for editors; GetText does not read it
  QUuid Category;
  TbfwVarFuncAvailability Availability = vfaFileOpen;
};

class TbfwVarFunctionsCategory
{
public:
  QString Name;
  QUuid CategoryID;
  QUuid ParentID; // the null GUID for every registered category
};

class TbfwVarFunctionsCategories
{
public:
  TbfwVarFunctionsCategory *Add(const QUuid &AID, const QString &AName);
  int Count() const { return int(FItems.size()); }
  TbfwVarFunctionsCategory *Items(int AIndex) const; // EListError outside the list

private:
  std::vector<std::unique_ptr<TbfwVarFunctionsCategory>> FItems;
};

class TbfwVarFunctions
{
public:
  // Appends a function; Availability is always vfaFileOpen, Format empty,
  // the value cleared. Neither the GUID nor the category is checked.
  TbfwVarFunction *Add(const QUuid &ACategory, const QUuid &AID, TbfwVarFuncType AType,
                       TbfwVarFuncDataType ADataType, const QString &AName, const QString &ADescription,
                       TbfwVarFuncGetValueEvent AOnGetValue);
  // Index of the first function with that GUID, in registration order; -1.
  int Find(const QUuid &AID) const;
  int Count() const { return int(FItems.size()); }
  TbfwVarFunction *GetItem(int AIndex) const; // EListError outside the list
  TbfwVarFunctionsCategories &Categories() { return FCategories; }
  const TbfwVarFunctionsCategories &Categories() const { return FCategories; }

private:
  std::vector<std::unique_ptr<TbfwVarFunction>> FItems;
  TbfwVarFunctionsCategories FCategories;
};

// The registry, created on first call, freed when the program ends.
TbfwVarFunctions *bfwVarFunctions();

// Base of the value providers; class methods only.
class TbfwVarFunctionsCallHandler
{
public:
  // Sets AValue to Unassigned.
  static void HandleGetValue(TbfwCustomVarFunction *ASender, const QString &AFormat, int AOptions,
                             const TStringList &AParams, QVariant &AValue);
  // Bit 1 lower case, then bit 2 upper case (of the value's text); then
  // bit 4, only on a value that is still a float or Currency: to the
  // nearest 0.05, a half to the even multiple (Currency on its scaled
  // integer, so 12.325 gives 12.30).
  static void ProcessOptionen(QVariant &AResult, int AOptions);
};
