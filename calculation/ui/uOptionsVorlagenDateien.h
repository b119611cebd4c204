#pragma once
// The settings page "Vorlagen & Erweiterungen" (category "Anwendung"): the
// user's template and extension files with "Hinzufügen" and "Entfernen".
// Changes reach option 2-7 only when the settings dialog closes with OK.
//
//   bfwOptionsFrames()->RegisterFrame<TfraOptionsVorlagenDateien>(ofoAlways, -1, 80);
//   Page.DlgOpen = [] { return QStringLiteral("/tmp/x.qlte"); };   // tests
#include "calculation/uVorlagenDateien.h"
#include "framework/ui/ubfwOptionsFrame.h"

#include <functional>

class QPushButton;
class QTreeWidget;

class TfraOptionsVorlagenDateien : public TbfwOptionsFrame
{
  Q_OBJECT
public:
  explicit TfraOptionsVorlagenDateien(QWidget *AOwner = nullptr);

  static void GetInfo(TbfwOptionsFrameInfo &AInfo);
  void Load() override;
  int Save() override;

  void btnAddClick();
  void btnDelClick();

  // The open dialog: the chosen file, empty when cancelled.
  std::function<QString()> DlgOpen;
  static QString DlgOpenFilter();

  QTreeWidget *lvDateien;
  QPushButton *btnAdd;
  QPushButton *btnDel;
  TVorlagenDateien &Dateien() { return FDateien; }

private:
  void FillList(const QString &ASelected);

  TVorlagenDateien FDateien;
};
