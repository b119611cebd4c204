/*
 * Builds the request dialog: a disabled request choice, a notice, a read-only grid over an
 * in-memory settings table and a disabled "Senden" button. The table gets its fields and is opened
 * before the model is placed over it, and the model is deleted in the destructor. Only "Abbrechen"
 * is connected to an action.
 */
#include "calculation/ui/uBeratungsanfrageStarten.h"

#include "framework/ubfwHelpContexts.h"
#include "platform/data/dataItemModel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TDlgBeratungsanfrageStarten::TDlgBeratungsanfrageStarten(QWidget *AParent) : TbfwDialog(AParent)
{
  setObjectName(QStringLiteral("DlgBeratungsanfrageStarten"));
  setWindowTitle(tr("Beratungsanfrage starten"));
  SetHelpContext(hcBeratungsanfrage);

  // Only Name and ValueInt get display labels; ID, Key and ValueString are marked invisible.
  FSettings.AddField(QStringLiteral("ID"), ftAutoInc).Visible = false;
  FSettings.AddField(QStringLiteral("Key"), ftInteger).Visible = false;
  FSettings.AddField(QStringLiteral("Name"), ftString, 255).SetDisplayLabel(tr("Einstellung"));
  FSettings.AddField(QStringLiteral("ValueInt"), ftInteger).SetDisplayLabel(tr("Wert"));
  FSettings.AddField(QStringLiteral("ValueString"), ftMemo).Visible = false;
  // Opened empty; nothing in this dialog adds rows, so the grid shows none.
  FSettings.Open();

  auto *Col = new QVBoxLayout(Client());
  Col->setContentsMargins(0, 0, 0, 0);
  coAnfrage = new QComboBox(Client());
  coAnfrage->setObjectName(QStringLiteral("coAnfrage"));
  // Nothing defines a request yet: say so rather than offer an empty choice.
  coAnfrage->setEnabled(false);
  Col->addWidget(coAnfrage);
  laHinweis = new QLabel(tr("Beratungsanfragen können mit dieser Version nicht gesendet werden."), Client());
  laHinweis->setObjectName(QStringLiteral("laHinweis"));
  laHinweis->setWordWrap(true);
  Col->addWidget(laHinweis);
  gridSettings = new QTableView(Client());
  gridSettings->setObjectName(QStringLiteral("gridSettings"));
  FModel = new TDataSetItemModel(&FSettings, this);
  gridSettings->setModel(FModel);
  // No edit triggers, so the grid cannot be edited.
  gridSettings->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridSettings->verticalHeader()->hide();
  gridSettings->horizontalHeader()->setStretchLastSection(true);
  // Column 0 gets a fixed 200 pixels while the last column stretches over the rest.
  gridSettings->setColumnWidth(0, 200);
  gridSettings->setMinimumSize(420, 260);
  Col->addWidget(gridSettings, 1);

  btnAbbrechen = new QPushButton(tr("Abbrechen"), this);
  btnAbbrechen->setObjectName(QStringLiteral("btnAbbrechen"));
  btnSenden = new QPushButton(tr("Senden"), this);
  btnSenden->setObjectName(QStringLiteral("btnSenden"));
  // Disabled and never connected, so it cannot be pressed.
  btnSenden->setEnabled(false);
  ButtonRow()->addWidget(btnSenden);
  ButtonRow()->addWidget(btnAbbrechen);
  connect(btnAbbrechen, &QPushButton::clicked, this, &TbfwDialog::btnAbbrechenClick);
}

TDlgBeratungsanfrageStarten::~TDlgBeratungsanfrageStarten()
{
  // The model lets go of the table before the table goes.
  delete FModel;
  // Reset so nothing later in destruction can reach the freed model.
  FModel = nullptr;
}

// ShowModal's result is dropped.
void TDlgBeratungsanfrageStarten::Execute() { ShowModal(); }
