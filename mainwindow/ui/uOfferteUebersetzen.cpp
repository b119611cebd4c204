/*
 * Builds the translation dialog: two combo boxes filled with the same four languages, showing
 * display names and carrying the two-letter codes as item data. It starts on German to French.
 * After Execute returns true, LanguageFrom and LanguageTo read the codes of the current items.
 */
#include "mainwindow/ui/uOfferteUebersetzen.h"

#include "framework/ubfwHelpContexts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

namespace {

void FillLanguages(QComboBox *ABox)
{
  ABox->addItem(QStringLiteral("Deutsch"), QStringLiteral("de"));
  ABox->addItem(QStringLiteral("Français"), QStringLiteral("fr"));
  ABox->addItem(QStringLiteral("English"), QStringLiteral("en"));
  // Swiss quotes go out in Italian as well; the shipped memory holds it.
  ABox->addItem(QStringLiteral("Italiano"), QStringLiteral("it"));
}

// findData yields -1 for a code not in the list. Index -1 leaves the box with no current item, and
// its Language... method then returns an empty string.
void Select(QComboBox *ABox, const QString &AValue) { ABox->setCurrentIndex(ABox->findData(AValue)); }

} // namespace

TDlgOfferteUebersetzen::TDlgOfferteUebersetzen(QWidget *AParent) : TbfwDialogOKCancel(AParent)
{
  setObjectName(QStringLiteral("DlgOfferteUebersetzen"));
  setWindowTitle(tr("Übersetzen"));
  SetHelpContext(hcUebersetzen);
  auto *Form = new QFormLayout(Client());
  Form->setContentsMargins(0, 0, 0, 0);
  // The leading & makes the next letter the label's mnemonic; setBuddy below sends that shortcut
  // to the matching combo box.
  laVon = new QLabel(QLatin1Char('&') + tr("Von") + QLatin1Char(':'), Client());
  laVon->setObjectName(QStringLiteral("laVon"));
  laNach = new QLabel(QLatin1Char('&') + tr("Nach") + QLatin1Char(':'), Client());
  laNach->setObjectName(QStringLiteral("laNach"));
  coVon = new QComboBox(Client());
  coVon->setObjectName(QStringLiteral("coVon"));
  coNach = new QComboBox(Client());
  coNach->setObjectName(QStringLiteral("coNach"));
  for (QComboBox *Box : {coVon, coNach}) {
    FillLanguages(Box);
    Box->setMinimumWidth(200);
  }
  laVon->setBuddy(coVon);
  laNach->setBuddy(coNach);
  Form->addRow(laVon, coVon);
  Form->addRow(laNach, coNach);
  Select(coVon, QStringLiteral("de"));
  Select(coNach, QStringLiteral("fr"));
  // The target is what one usually changes.
  coNach->setFocus();
}

bool TDlgOfferteUebersetzen::Execute() { return ShowModal() == mrOk; }

QString TDlgOfferteUebersetzen::LanguageFrom() const { return coVon->currentData().toString(); }

QString TDlgOfferteUebersetzen::LanguageTo() const { return coNach->currentData().toString(); }
