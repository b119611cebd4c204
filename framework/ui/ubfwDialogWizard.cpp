/*
 * Builds a wizard on TbfwDialog: a title panel with caption, hint and logo sits over a stack of
 * pages, with Back, Next, Cancel and Finish below. Execute fixes the size, shows page 0 and runs
 * modally. Next and Back move by one index through GoToPage. There PageChanging may redirect or
 * cancel the move before BeforePageShow updates the buttons and titles and AfterPageShow runs.
 * Finish closes with mrOk only when both CanFinish and DoFinish return true.
 */
#include "framework/ui/ubfwDialogWizard.h"

#include "platform/widgets/wdgIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

TbfwWizardPage::TbfwWizardPage(const QString &ACaption, const QString &AHint, QWidget *AParent)
    : QWidget(AParent), FCaption(ACaption), FHint(AHint)
{
}

TbfwDialogWizard::TbfwDialogWizard(QWidget *AParent) : TbfwDialog(AParent)
{
  setObjectName(QStringLiteral("WizardDialog"));
  auto *col = new QVBoxLayout(Client());
  col->setContentsMargins(0, 0, 0, 0);

  paTitle = new QWidget(Client());
  paTitle->setObjectName(QStringLiteral("WizardTitle"));
  paTitle->setAttribute(Qt::WA_StyledBackground);
  auto *titleRow = new QHBoxLayout(paTitle);
  auto *titles = new QVBoxLayout;
  laTitle = new QLabel(paTitle);
  laTitle->setObjectName(QStringLiteral("laTitle"));
  QFont bold = laTitle->font();
  bold.setBold(true);
  laTitle->setFont(bold);
  laTitle2 = new QLabel(paTitle);
  laTitle2->setObjectName(QStringLiteral("laTitle2"));
  laTitle2->setWordWrap(true);
  titles->addWidget(laTitle);
  titles->addWidget(laTitle2);
  titleRow->addLayout(titles, 1);
  imgLogo = new QLabel(paTitle);
  imgLogo->setPixmap(wdgIconPixmap(wiApplication, 40));
  titleRow->addWidget(imgLogo);
  col->addWidget(paTitle);

  pages = new QStackedWidget(Client());
  pages->setObjectName(QStringLiteral("pages"));
  col->addWidget(pages, 1);
  // The welcome page takes index 0 with an empty caption; later AddPage calls append after it.
  stepWelcome = AddPage(QString());
  stepWelcome->setObjectName(QStringLiteral("stepWelcome"));

  btnPrior = new QPushButton(QStringLiteral("< ") + tr("Zurück"), this);
  btnNext = new QPushButton(tr("Weiter") + QStringLiteral(" >"), this);
  btnCancel = new QPushButton(tr("Abbrechen"), this);
  btnFinish = new QPushButton(tr("Fertigstellen"), this);
  btnPrior->setObjectName(QStringLiteral("btnPrior"));
  btnNext->setObjectName(QStringLiteral("btnNext"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnFinish->setObjectName(QStringLiteral("btnFinish"));
  for (QPushButton *b : {btnPrior, btnNext, btnCancel, btnFinish}) {
    // With auto-default off, a focused wizard button does not become the dialog's default for
    // Enter.
    b->setAutoDefault(false);
    ButtonRow()->addWidget(b);
  }
  connect(btnPrior, &QPushButton::clicked, this, &TbfwDialogWizard::btnPriorClick);
  connect(btnNext, &QPushButton::clicked, this, &TbfwDialogWizard::btnNextClick);
  connect(btnFinish, &QPushButton::clicked, this, &TbfwDialogWizard::btnFinishClick);
  connect(btnCancel, &QPushButton::clicked, this, &TbfwDialog::btnAbbrechenClick);

  FAcceleratorGroup = FAcceleratorManager.AddGroup();
  // Cancel has Escape; it gets no letter.
  for (QPushButton *b : {btnPrior, btnNext, btnFinish})
    FAcceleratorGroup->AddButton(b, false, ipNormal, ioAccelerator);

  setSizeGripEnabled(false);
  resize(560, 400);
}

TbfwWizardPage *TbfwDialogWizard::AddPage(const QString &ACaption, const QString &AHint)
{
  auto *p = new TbfwWizardPage(ACaption, AHint, pages);
  pages->addWidget(p);
  return p;
}

int TbfwDialogWizard::PageCount() const { return pages->count(); }

TbfwWizardPage *TbfwDialogWizard::Page(int AIndex) const
{
  // An index out of range gives a null widget, and so a null page.
  return qobject_cast<TbfwWizardPage *>(pages->widget(AIndex));
}

TbfwWizardPage *TbfwDialogWizard::ActivePage() const
{
  return qobject_cast<TbfwWizardPage *>(pages->currentWidget());
}

int TbfwDialogWizard::PageIndex(TbfwWizardPage *APage) const { return pages->indexOf(APage); }

bool TbfwDialogWizard::Execute()
{
  // Fixed border, centred on the owner.
  setFixedSize(size());
  pages->setCurrentIndex(0);
  // BeforePageShow runs before the dialog appears; AfterPageShow for this page comes from
  // showEvent.
  BeforePageShow(Page(0));
  // Letters are assigned here, after any descendant constructor has finished adding its controls.
  FAcceleratorManager.ApplyAccelerators();
  return ShowModal() == mrOk;
}

void TbfwDialogWizard::showEvent(QShowEvent *AEvent)
{
  TbfwDialog::showEvent(AEvent);
  // A spontaneous show, such as restoring from minimised, does not repeat AfterPageShow.
  if (!AEvent->spontaneous())
    AfterPageShow(ActivePage());
}

void TbfwDialogWizard::GoToPage(TbfwWizardPage *APage)
{
  TbfwWizardPage *current = ActivePage();
  TbfwWizardPage *target = APage;
  bool cancel = false;
  // AForward compares indexes: going from page 1 to page 3 gives true. The hook may replace target
  // or set cancel.
  PageChanging(current, target, PageIndex(target) > PageIndex(current), cancel);
  // A null target, or one that is not in the stack, is dropped without a change.
  if (cancel || !target || PageIndex(target) < 0)
    return;
  BeforePageShow(target);
  pages->setCurrentWidget(target);
  AfterPageShow(target);
}

void TbfwDialogWizard::btnNextClick()
{
  const int i = pages->currentIndex();
  // On the last page this does nothing, as Back does on page 0.
  if (i < PageCount() - 1)
    GoToPage(Page(i + 1));
}

void TbfwDialogWizard::btnPriorClick()
{
  const int i = pages->currentIndex();
  if (i > 0)
    GoToPage(Page(i - 1));
}

void TbfwDialogWizard::btnFinishClick()
{
  if (CanFinish() && DoFinish())
    done(mrOk);
}

void TbfwDialogWizard::BeforePageShow(TbfwWizardPage *APage)
{
  const int i = PageIndex(APage);
  btnPrior->setEnabled(i > 0);
  // With three pages, index 2 enables Finish and disables Next; any other index does the reverse.
  SetLastPage(i == PageCount() - 1);
  laTitle->setText(APage->Caption());
  laTitle2->setText(APage->Hint());
}

void TbfwDialogWizard::SetLastPage(bool ALast)
{
  btnFinish->setEnabled(ALast);
  btnNext->setEnabled(!ALast);
}
