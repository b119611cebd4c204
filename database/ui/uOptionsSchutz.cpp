/*
 * Builds the access-protection options page: two password edits that hide what is typed, and a
 * branding check box. Load fills them from the context's database options and quote contract, and
 * Save writes them back. When a password is stored, Load shows a placeholder in both edits and
 * remembers each shown text in FShown1 and FShown2. ReplacePlaceholder compares every user edit
 * with that remembered text, so typing into the placeholder keeps only the new characters. Save
 * refuses differing entries before storing anything, then stores the password, then the branding
 * option.
 */
#include "database/ui/uOptionsSchutz.h"

#include "database/uObjektVertragBL.h"
#include "database/uOptionsSchutzContext.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ubfwMessages.h"
#include "framework/ubfwOptions.h"
#include "framework/ui/ubfwAcceleratorManagerUI.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TfraOptionsSchutz::TfraOptionsSchutz(QWidget *AOwner) : TbfwOptionsFrame(AOwner)
{
  setObjectName(QStringLiteral("fraOptionsSchutz"));
  auto *Layout = new QVBoxLayout(this);
  grpKennwort = new QGroupBox(tr("Kennwort"), this);
  grpKennwort->setObjectName(QStringLiteral("grpKennwort"));
  auto *Form = new QFormLayout(grpKennwort);
  // The labels and the check box join one accelerator group; ApplyAccelerators runs only after
  // every member has been added.
  TbfwAcceleratorManagerGroup *Group = FAccelerators.AddGroup();
  // Creates one password row: a hidden-echo edit, its label, the form row, and the label's
  // accelerator link to the edit; returns the edit.
  auto Field = [&](const QString &ACaption, const char *AName, const char *ALabel) {
    auto *E = new QLineEdit(grpKennwort);
    E->setObjectName(QString::fromLatin1(AName));
    E->setEchoMode(QLineEdit::Password);
    auto *L = new QLabel(ACaption, grpKennwort);
    L->setObjectName(QString::fromLatin1(ALabel));
    Form->addRow(L, E);
    bfwAddLabel(Group, L, E);
    return E;
  };
  ePwd1 = Field(tr("Kennwort"), "ePwd1", "lPwd1");
  ePwd2 = Field(tr("Bestätigen"), "ePwd2", "lPwd2");
  Layout->addWidget(grpKennwort);
  lcHolvarBranding = new QWidget(this);
  lcHolvarBranding->setObjectName(QStringLiteral("lcHolvarBranding"));
  auto *Branding = new QVBoxLayout(lcHolvarBranding);
  Branding->setContentsMargins(0, 0, 0, 0);
  chkHolvarBranding = new QCheckBox(tr("Holvar Branding aktiv"), lcHolvarBranding);
  chkHolvarBranding->setObjectName(QStringLiteral("chkHolvarBranding"));
  Branding->addWidget(chkHolvarBranding);
  Group->AddCheckbox(chkHolvarBranding);
  Layout->addWidget(lcHolvarBranding);
  Layout->addStretch(1);
  FAccelerators.ApplyAccelerators();

  // textEdited fires only on user edits, not on the setText calls in Load or ReplacePlaceholder,
  // so replacing the text does not re-enter this handler.
  connect(ePwd1, &QLineEdit::textEdited, this, [this](const QString &AText) { ReplacePlaceholder(ePwd1, AText); });
  connect(ePwd2, &QLineEdit::textEdited, this, [this](const QString &AText) { ReplacePlaceholder(ePwd2, AText); });
}

void TfraOptionsSchutz::GetInfo(TbfwOptionsFrameInfo &AInfo)
{
  AInfo.Category = bfwOptionsCategoryDatenbank();
  AInfo.Name = tr("Zugriffsschutz");
  AInfo.HelpContext = hcOptionenZugriffsschutz;
}

bool TfraOptionsSchutz::BrandingShown() const
{
  const TOptionsSchutzContext &C = OptionsSchutzContext();
  // Both context callbacks must be set and must return true; the test on Contract() is the guard
  // that lets Load and Save dereference the contract afterwards.
  return C.QuoteOpen && C.QuoteOpen() && C.Contract && C.Contract();
}

void TfraOptionsSchutz::Load()
{
  TbfwOptionsFrame::Load();
  const TOptionsSchutzContext &C = OptionsSchutzContext();
  const bool Branding = BrandingShown();
  lcHolvarBranding->setVisible(Branding);
  // Branding is tested first, so Contract() is only called after BrandingShown found it set; the
  // option counts as on only for the text "1".
  chkHolvarBranding->setChecked(Branding &&
                                C.Contract()->GetBearbeitungsoption(HolvarBrandingOption()) == QStringLiteral("1"));
  TbfwOptionValues *Options = C.DatabaseOptions ? C.DatabaseOptions() : nullptr;
  // A stored password is assumed when that option's text is non-empty; the password itself never
  // reaches the edits.
  const bool Stored = Options && !Options->GetOption(6, 1)->AsString().isEmpty();
  ePwd1->setText(Stored ? DatabasePasswordPlaceholder() : QString());
  ePwd2->setText(ePwd1->text());
  // These shown texts are the baseline that ReplacePlaceholder compares each edit against.
  FShown1 = ePwd1->text();
  FShown2 = ePwd2->text();
}

void TfraOptionsSchutz::ReplacePlaceholder(QLineEdit *AEdit, const QString &AText)
{
  // Each edit has its own baseline, chosen by comparing the pointer.
  QString &Before = AEdit == ePwd1 ? FShown1 : FShown2;
  // Only a baseline holding QChar(1) counts as the placeholder; once it has been replaced, the
  // baseline holds plain text and later edits pass through untouched.
  if (Before.contains(QChar(1)) && AText != Before) {
    // What the edit put in: the new text without the placeholder's
    // unchanged start and end.
    int Head = 0;
    // Example with a four-character baseline ABCD: typing x at the end gives ABCDx, Head stops at
    // 4 and Tail at 0, so Inserted is x. Selecting all and typing x gives Head 0, Tail 0 and
    // Inserted x. Both Tail bounds subtract Head so the matched end never overlaps the matched
    // start.
    while (Head < AText.size() && Head < Before.size() && AText.at(Head) == Before.at(Head))
      ++Head;
    int Tail = 0;
    while (Tail < AText.size() - Head && Tail < Before.size() - Head &&
           AText.at(AText.size() - 1 - Tail) == Before.at(Before.size() - 1 - Tail))
      ++Tail;
    const QString Inserted = AText.mid(Head, AText.size() - Head - Tail);
    // The cursor goes after the kept text.
    AEdit->setText(Inserted);
    AEdit->setCursorPosition(int(Inserted.size()));
  }
  // Updated on every edit, so the next comparison starts from what the field now shows.
  Before = AEdit->text();
}

int TfraOptionsSchutz::Save()
{
  const TOptionsSchutzContext &C = OptionsSchutzContext();
  // Differing entries stop the save before the database options or the contract are touched.
  if (ePwd1->text() != ePwd2->text()) {
    ShowMessageDialog(tr("Die Kennwörter stimmen nicht überein."), mtInformation, mbOK);
    return -1;
  }
  if (TbfwOptionValues *Options = C.DatabaseOptions ? C.DatabaseOptions() : nullptr) {
    // A cipher failure returns before the branding option is written.
    if (SaveDatabasePassword(*Options, ePwd1->text(), ePwd2->text()) == dprCipherFailed) {
      ShowMessageDialog(tr("Das Kennwort konnte nicht verschlüsselt werden. Der Zugriffsschutz bleibt, wie er war."),
                        mtError, mbOK);
      return -1;
    }
  }
  // The branding option is written and the contract saved only while the check box is shown; an
  // unchecked box stores an empty text.
  if (BrandingShown()) {
    TBLObjektVertrag *BL = C.Contract();
    BL->SetBearbeitungsoption(HolvarBrandingOption(),
                              chkHolvarBranding->isChecked() ? QStringLiteral("1") : QString());
    BL->Save();
  }
  return 0;
}
