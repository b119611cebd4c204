#pragma once
// TBCConditionFormat: a condition on a dataset's current record and the look
// a control takes while it holds (background, font, hint, panel text). The
// condition is a comma text of three items: field, operator, value, e.g.
//   Flaeche,>=,100        Status,=,Offen        Beginn,<,Ende
// Both sides are normalised by the field's type before they are compared:
// booleans as "0"/"1", floats and currency as "0.0000", date-times as
// "dd.mm.yyyy hh:nn", anything else upper-cased. The value side is a field
// of that name when the dataset has one, else the text converted by the
// field's type. "=" and "<>" compare the texts; the ordering operators
// compare numbers by value, date-times by time and other texts ordinally.
// An empty side (an empty text field, a value that does not read as the
// field's number or date-time) makes the condition false.
//
// Usage:
//   TBCConditionFormat f;
//   f.SetCondition("Flaeche,>,100");
//   f.SetChangeBackground(QColor(255, 220, 220));
//   if (f.IsConditionTrue(ds)) ... apply f.ChangeBackground() ...
#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>

class TDataSet;

enum TBCConditionOperator { boGleich, boUngleich, boGroesserAls, boGroesserGleich, boKleiner, boKleinerGleich, boNone };

struct TBCCondition
{
  TBCConditionOperator Operator = boNone;
  QString Field;
  QString Value;
};

class TBCConditionFormat
{
public:
  explicit TBCConditionFormat(QObject *AControl = nullptr) : FControl(AControl) {}

  QString Condition() const { return FCondition; }
  void SetCondition(const QString &AValue);
  QColor ChangeBackground() const { return FColor; }
  void SetChangeBackground(const QColor &AValue);
  QFont ChangeFont() const { return FFont; }
  void SetChangeFont(const QFont &AValue);
  QObject *ChangePanel() const { return FPanel; }
  void SetChangePanel(QObject *APanel) { FPanel = APanel; }
  QString ChangePanelText() const { return FPanelText; }
  void SetChangePanelText(const QString &AValue) { FPanelText = AValue; }
  QString Hint() const { return FHint; }
  void SetHint(const QString &AValue) { FHint = AValue; }
  // The owning control.
  QObject *Control() const { return FControl; }

  // The condition split into its parts (boNone unless it has three items
  // and a known operator).
  TBCCondition ConditionRec() const;
  // Evaluates without a dataset; keeps nothing.
  void Check() const;
  bool IsConditionTrue(const TDataSet *ADataSet) const;
  void Clear() {}

private:
  QString FCondition;
  QColor FColor;
  QFont FFont;
  QPointer<QObject> FPanel;
  QString FPanelText;
  QString FHint;
  QPointer<QObject> FControl;
};
