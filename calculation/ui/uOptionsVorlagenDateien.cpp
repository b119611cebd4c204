/*
 * Shows the registered template and extension files in one list and lets the user add and remove
 * them. The list is only a view of the TVorlagenDateien member. Each change goes to that member
 * first, and FillList then redraws the whole list from it. The member is read from the registry on
 * Load and written back only on Save. DlgOpen is a replaceable function, so a different chooser
 * can stand in for the file dialog.
 */
#include "calculation/ui/uOptionsVorlagenDateien.h"

#include "framework/ubfwHelpContexts.h"
#include "framework/ubfwMessages.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfraOptionsVorlagenDateien::TfraOptionsVorlagenDateien(QWidget *AOwner) : TbfwOptionsFrame(AOwner)
{
  setObjectName(QStringLiteral("fraOptionsVorlagenDateien"));
  auto *Layout = new QVBoxLayout(this);
  lvDateien = new QTreeWidget(this);
  lvDateien->setObjectName(QStringLiteral("lvDateien"));
  lvDateien->setRootIsDecorated(false);
  lvDateien->setHeaderLabels({tr("Datei"), tr("Ordner"), tr("Vollständiger Name")});
  lvDateien->setSelectionMode(QAbstractItemView::SingleSelection);
  lvDateien->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  Layout->addWidget(lvDateien, 1);
  auto *Buttons = new QHBoxLayout();
  btnAdd = new QPushButton(tr("Hinzufügen"), this);
  btnAdd->setObjectName(QStringLiteral("btnAdd"));
  btnDel = new QPushButton(tr("Entfernen"), this);
  btnDel->setObjectName(QStringLiteral("btnDel"));
  Buttons->addWidget(btnAdd);
  Buttons->addWidget(btnDel);
  Buttons->addStretch(1);
  Layout->addLayout(Buttons);
  connect(btnAdd, &QPushButton::clicked, this, &TfraOptionsVorlagenDateien::btnAddClick);
  connect(btnDel, &QPushButton::clicked, this, &TfraOptionsVorlagenDateien::btnDelClick);

  // Default chooser, set in the constructor and replaceable afterwards through the public DlgOpen.
  DlgOpen = [this] {
    return QFileDialog::getOpenFileName(this, tr("Datei hinzufügen"), QString(), DlgOpenFilter());
  };
}

QString TfraOptionsVorlagenDateien::DlgOpenFilter()
{
  // Qt's masks compare with case on Linux, so the capital forms stand too.
  return tr("Vorlagen und Erweiterungen") +
         QStringLiteral(" (*.qlte *.qlma *.qlmax *.QLTE *.QLMA *.QLMAX)");
}

void TfraOptionsVorlagenDateien::GetInfo(TbfwOptionsFrameInfo &AInfo)
{
  AInfo.Category = bfwOptionsCategoryAnwendung();
  AInfo.Name = tr("Vorlagen & Erweiterungen");
  AInfo.HelpContext = hcOptionenVorlagen;
}

void TfraOptionsVorlagenDateien::Load()
{
  FDateien.LoadFromRegistry();
  FillList(QString());
}

int TfraOptionsVorlagenDateien::Save()
{
  FDateien.SaveToRegistry();
  // Returns 0 in every case; nothing here reports a registry failure.
  return 0;
}

void TfraOptionsVorlagenDateien::FillList(const QString &ASelected)
{
  lvDateien->clear();
  QTreeWidgetItem *Selected = nullptr;
  // Templates are listed before extensions, each group in the order GetFiles returns.
  for (int Type : {int(TVorlagenDateien::ftVorlage), int(TVorlagenDateien::ftErweiterung)}) {
    QStringList Files;
    FDateien.GetFiles(Type, Files);
    for (const QString &File : Files) {
      const QFileInfo Info(File);
      // The third column keeps the full name exactly as stored; btnDelClick removes by it.
      auto *Item = new QTreeWidgetItem(lvDateien, {Info.fileName(), QDir::toNativeSeparators(Info.path()), File});
      // The requested file is matched ignoring case, and only its first match is selected.
      if (!ASelected.isEmpty() && File.compare(ASelected, Qt::CaseInsensitive) == 0 && !Selected)
        Selected = Item;
    }
  }
  if (Selected) {
    lvDateien->setCurrentItem(Selected);
    Selected->setSelected(true);
  }
}

void TfraOptionsVorlagenDateien::btnAddClick()
{
  const QString Chosen = DlgOpen ? DlgOpen() : QString();
  if (Chosen.isEmpty())
    return;
  // Stored with an absolute path, the form FillList then compares against to select the new entry.
  const QString File = QFileInfo(Chosen).absoluteFilePath();
  // A file AddFile refuses leaves the list untouched and shows the error instead.
  if (FDateien.AddFile(File))
    FillList(File);
  else
    ShowMessageDialog(tr("Die gewählte Datei hat ein unbekanntes Format."), mtError, mbOK);
}

void TfraOptionsVorlagenDateien::btnDelClick()
{
  QTreeWidgetItem *Item = lvDateien->currentItem();
  // Needs a current item that is also selected; a current item without selection removes nothing.
  if (!Item || !Item->isSelected())
    return;
  // Removes by the full name in the third column, then redraws with nothing selected.
  FDateien.RemoveFile(Item->text(2));
  FillList(QString());
}
