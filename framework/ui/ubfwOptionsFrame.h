#pragma once
// TbfwOptionsFrame: the base of every option page of the settings dialog
// ("Einstellungen"). A page class says where it stands in the dialog's tree
// through its static GetInfo (asked before any page exists), shows the
// stored values in Load and stores them in Save.
//
//   class TfraOptionsX : public TbfwOptionsFrame {
//   public:
//     using TbfwOptionsFrame::TbfwOptionsFrame;
//     static void GetInfo(TbfwOptionsFrameInfo &AInfo)
//     { AInfo.Category = bfwOptionsCategoryDatenbank(); AInfo.Name = tr("X"); AInfo.HelpContext = hcX; }
//     void Load() override { ... }
//     int Save() override { ...; return 0; }   // other values keep the dialog open
//   };
//   bfwOptionsFrames()->RegisterFrame<TfraOptionsX>(ofoFileOpen, -1, 40);
#include <QFlags>
#include <QString>
#include <QWidget>

// When a page may be shown: every option of its registration must be among
// the ones the dialog is opened with.
enum TbfwOptionsFrameOption { ofoAlways = 0x1, ofoFileOpen = 0x2, ofoDocumentOpen = 0x4 };
Q_DECLARE_FLAGS(TbfwOptionsFrameOptions, TbfwOptionsFrameOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TbfwOptionsFrameOptions)

struct TbfwOptionsFrameInfo
{
  QString Category; // the tree's category node
  QString Name;     // the page's caption in the tree
  bool Visible = true;
  int HelpContext = 0; // what F1 opens while the page is shown; 0: the dialog's
};

// The names of the three categories the dialog sorts first (10, 20, 30).
QString bfwOptionsCategoryObjekt();
QString bfwOptionsCategoryDatenbank();
QString bfwOptionsCategoryAnwendung();

class TbfwOptionsFrame : public QWidget
{
  Q_OBJECT
public:
  explicit TbfwOptionsFrame(QWidget *AOwner = nullptr);

  // Set by Save when the change takes effect only after a restart.
  bool FNeedRestart = false;

  // The dialog does not call Init.
  virtual void Init() {}
  // Shows the stored values.
  virtual void Load() {}
  // Stores the values: 0 for success; anything else stops the dialog's OK
  // (the page tells the user why).
  virtual int Save() { return 0; }
  // Category and name empty, visible.
  static void GetInfo(TbfwOptionsFrameInfo &AInfo) {}
};
