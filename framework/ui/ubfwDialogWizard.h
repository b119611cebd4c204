#pragma once
// Page wizard: Back, Next, Cancel, Finish over a stack of pages, each with a
// caption and a hint shown in the title panel. Descendants steer it through
// the virtual hooks; pages are skipped only by PageChanging changing the
// target.
#include "framework/ubfwAcceleratorManager.h"
#include "framework/ui/ubfwDialog.h"

class QLabel;
class QStackedWidget;

class TbfwWizardPage : public QWidget
{
  Q_OBJECT
public:
  TbfwWizardPage(const QString &ACaption, const QString &AHint, QWidget *AParent);
  QString Caption() const { return FCaption; }
  QString Hint() const { return FHint; }
  void SetCaption(const QString &ACaption) { FCaption = ACaption; }
  void SetHint(const QString &AHint) { FHint = AHint; }

private:
  QString FCaption;
  QString FHint;
};

class TbfwDialogWizard : public TbfwDialog
{
  Q_OBJECT
public:
  explicit TbfwDialogWizard(QWidget *AParent = nullptr);

  // The first page (stepWelcome) exists from the start; more are appended.
  TbfwWizardPage *AddPage(const QString &ACaption, const QString &AHint = {});
  int PageCount() const;
  TbfwWizardPage *Page(int AIndex) const;
  TbfwWizardPage *ActivePage() const;
  int PageIndex(TbfwWizardPage *APage) const;

  // Shows the wizard modally; true when it ended with Finish.
  bool Execute();
  void SetLastPage(bool ALast);
  // Goes to APage through PageChanging, BeforePageShow and AfterPageShow.
  void GoToPage(TbfwWizardPage *APage);

  QStackedWidget *pages;
  TbfwWizardPage *stepWelcome;
  QWidget *paTitle;
  QLabel *laTitle;
  QLabel *laTitle2;
  QLabel *imgLogo;
  QPushButton *btnPrior;
  QPushButton *btnNext;
  QPushButton *btnCancel;
  QPushButton *btnFinish;

public Q_SLOTS:
  void btnNextClick();
  void btnPriorClick();
  void btnFinishClick();

protected:
  virtual void BeforePageShow(TbfwWizardPage *APage);
  virtual void AfterPageShow(TbfwWizardPage *APage) {}
  virtual void PageChanging(TbfwWizardPage *ACurrentPage, TbfwWizardPage *&ANewPage, bool AForward, bool &ACancel)
  {
  }
  virtual bool CanFinish() { return true; }
  virtual bool DoFinish() { return true; }

  void showEvent(QShowEvent *AEvent) override;

  TbfwAcceleratorManager FAcceleratorManager;
  TbfwAcceleratorManagerGroup *FAcceleratorGroup;
};
