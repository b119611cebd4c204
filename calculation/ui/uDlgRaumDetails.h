#pragma once
// The dialog of one room-book node: name and number, floor covering, area,
// cleaning group, plan, operating weeks, how its effort is calculated, the
// five groupings, remark and internal notes, and the node's room additions
// (property fields and the grid "Raumzusätze", grouped by type). What it
// decides is TRaumDetails's; the dialog lays it out and binds it.
//
//   TDlgRaumDetails Dlg(Quote, this);        // Quote: the open quote
//   if (Dlg.Execute(Quote.Raumdaten())) ...  // the room book at the node
#include "calculation/uRaumDetails.h"
#include "database/ui/ubfwDataDialog.h"
#include "framework/ubfwAcceleratorManager.h"

#include <QList>
#include <array>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class QTreeView;
class TbcxDBComboBox;
class TbcxDBEditBinding;
class TRaumZusatzModel;

class TDlgRaumDetails : public TbfwDataDialog
{
  Q_OBJECT
public:
  explicit TDlgRaumDetails(TOfferteDaten &AQuote, QWidget *AParent = nullptr);
  ~TDlgRaumDetails() override;

  void Load() override;
  // A node is known by its name: an empty one is refused (the dialog stays
  // open with everything entered).
  bool Validate() override;
  bool Save() override;
  void done(int AResult) override;

  TRaumDetails &Presenter() { return FPresenter; }

  QTabWidget *pages;
  QLineEdit *eBezeichnung;
  QLineEdit *eNr;
  TbcxDBComboBox *coBodenbelag;
  QLineEdit *eFlaeche;
  TbcxDBComboBox *coReinigungsgruppe;
  TbcxDBComboBox *coDispo;
  TbcxDBComboBox *coBetriebswochen;
  QGroupBox *gbBerechnung;
  TbcxDBComboBox *coAufwandberechnungart;
  QLineEdit *eBerechnung;
  QGroupBox *gbGruppierung;
  std::array<QLabel *, kRaumbuchGruppierungCount> lcGrouping;
  std::array<TbcxDBComboBox *, kRaumbuchGruppierungCount> coGrouping;
  QGroupBox *gbEigenschaften;
  QList<QLineEdit *> Eigenschaften; // per property, in the presenter's order
  QWidget *tabRaumzusaetze;
  QTreeView *gridZusatz;
  QToolButton *mbZusatzHinzufuegen;
  QToolButton *mbZusatzEntfernen;
  QPlainTextEdit *reText;
  QPlainTextEdit *reNotizen;

public Q_SLOTS:
  void mbZusatzEntfernenClick();
  void UpdateTabImages();

protected:
  void showEvent(QShowEvent *AEvent) override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  void dsDataDataChange(TField *AField);
  void BindBerechnung();
  void BuildProperties();
  void FillAddMenu();
  // False when a value was refused (the message was shown).
  bool CommitEditors();

  TRaumDetails FPresenter;
  TRaumZusatzModel *FModel = nullptr;
  QLabel *lBetriebswochen = nullptr;
  QLabel *lBerechnung = nullptr;
  QList<QLabel *> FRaumLabels; // "Fläche", "Reinigungsgruppe", "Bodenbelag"
  QList<TbcxDBEditBinding *> FBindings;
  TbcxDBEditBinding *FBerechnungBinding = nullptr;
  QString FBerechnungField;
  TbfwAcceleratorManager FAccelerators;
};
