#pragma once
// Print options: controls named by a report's definition ("options/option
// class=…") that narrow or vary the report before it is prepared. Classes
// register by name at start; the dialog shows the controls of a report's
// classes in the groups "Filter" and "Optionen" and then lets each control
// write its SQL filter or variable into the report's options.
//
//   bfwPrintOptionClasses().RegisterClass("filter-x", [](QObject *O) { return new TMyFilter(O); }, potFilter);
//   TbfwPrintOptionsDialog D(Parent);
//   D.SetReport(&Report, Report.OptionClasses());
//   if (!D.Execute()) ... cancelled
#include "framework/ui/ubfwDialog.h"
#include "platform/rtl/rtlClasses.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QGroupBox;
class QFormLayout;
class TbfwPrintSystemReport;

enum TbfwPrintOptionType { potOption = 0, potFilter = 1 };

class TbfwPrintOptionControl : public QObject
{
  Q_OBJECT
public:
  explicit TbfwPrintOptionControl(QObject *AOwner = nullptr) : QObject(AOwner) {}

  TbfwPrintSystemReport *Report() const { return FReport; }
  void SetReport(TbfwPrintSystemReport *AReport) { FReport = AReport; }
  QGroupBox *StandardGroup() const { return FStandardGroup; }
  void SetStandardGroup(QGroupBox *AGroup) { FStandardGroup = AGroup; }
  QWidget *FirstControl() const { return FFirstControl; }
  TStringList &Values() { return FValues; }
  QString Key() const { return FKey; }
  void SetKey(const QString &AKey) { FKey = AKey; }
  int ItemCount() const { return FItemCount; }

  // Builds the controls (through AddControl).
  virtual void CreateControl() = 0;
  // Writes the values' effect into the report's options.
  virtual void PrepareReport() = 0;
  virtual void ValuesToControls() = 0;
  virtual void ControlsToValues() = 0;

protected:
  // Puts AControl with the caption ACaption + ":" into AGroup (the standard
  // group when null); the first control added gets the focus.
  void AddControl(const QString &ACaption, QWidget *AControl, QGroupBox *AGroup = nullptr);
  // Chains "(old) AND (ACondition)" into "sql/filter" of the report's options.
  void AddFilter(const QString &ACondition);
  // "variables/<name in lower case>" of the report's options.
  void SetVariable(const QString &AName, const QString &AValue);

private:
  TbfwPrintSystemReport *FReport = nullptr;
  QGroupBox *FStandardGroup = nullptr;
  QWidget *FFirstControl = nullptr;
  TStringList FValues;
  QString FKey;
  int FItemCount = 0;
};

using TbfwPrintOptionControlClass = std::function<TbfwPrintOptionControl *(QObject *AOwner)>;

class TbfwPrintOptionClass
{
public:
  TbfwPrintOptionClass(const QString &AName, TbfwPrintOptionControlClass AControlClass, TbfwPrintOptionType ATyp)
      : FName(AName), FControlClass(std::move(AControlClass)), FTyp(ATyp)
  {
  }
  QString Name() const { return FName; }
  TbfwPrintOptionType Typ() const { return FTyp; }
  // A new control owned by AOwner, its Key set to Name.
  TbfwPrintOptionControl *CreateObject(QObject *AOwner) const;

private:
  QString FName;
  TbfwPrintOptionControlClass FControlClass;
  TbfwPrintOptionType FTyp;
};

class TbfwPrintOptionClasses
{
public:
  // Appends; names are not checked for duplicates.
  TbfwPrintOptionClass *RegisterClass(const QString &AName, TbfwPrintOptionControlClass AControlClass,
                                      TbfwPrintOptionType ATyp);
  // The first class of that name, ignoring case; null when none.
  TbfwPrintOptionClass *Find(const QString &AClassname) const;
  int Count() const { return int(FItems.size()); }
  void Clear() { FItems.clear(); }

private:
  std::vector<std::unique_ptr<TbfwPrintOptionClass>> FItems;
};

TbfwPrintOptionClasses &bfwPrintOptionClasses();

class TbfwPrintOptionsDialog : public TbfwDialogOKCancel
{
  Q_OBJECT
public:
  explicit TbfwPrintOptionsDialog(QWidget *AParent = nullptr);

  void SetReport(TbfwPrintSystemReport *AReport, const QStringList &AOptionsNames);
  // Builds the controls, shows the dialog when there is any and lets every
  // control prepare the report on OK. True on OK or without controls.
  bool Execute();

  QGroupBox *lgFilter;
  QGroupBox *lgOptionen;
  const std::vector<TbfwPrintOptionControl *> &Controls() const { return FControls; }
  int ItemCount() const { return FItemCount; }

  // Instead of showing the dialog modally (tests): returns the modal result.
  static void SetShowModalHook(std::function<int(TbfwPrintOptionsDialog &)> AHook);

private:
  TbfwPrintSystemReport *FReport = nullptr;
  QStringList FOptionsNames;
  std::vector<TbfwPrintOptionControl *> FControls;
  int FItemCount = 0;
};

// The print system's options handler: the dialog titled with the report's title.
bool ShowPrintOptionsDialog(TbfwPrintSystemReport &AReport, const QStringList &AClasses);
