/*
 * Provides the options page that edits three values in the open database's option store: the
 * address-block alignment, the text-style XML and the logo path. A static provider set through
 * SetDatabaseOptions yields the store. Load reads into the combo box and the members FStyle and
 * FLogoFile, the buttons change those members, and Save writes them back. With no provider, or a
 * provider that returns null, both do nothing. The file dialog runs through a static hook that can
 * be replaced.
 */
#include "documents/ui/uOptionsCorporateIdentity.h"

#include "documents/ui/ubfwTextStylesEditor.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ubfwMessages.h"
#include "framework/ubfwOptions.h"
#include "framework/ui/ubfwAcceleratorManagerUI.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

TfraOptionsCorporateIdentity::TDatabaseOptions &Provider()
{
  // A function-local static shared by every instance of the page; it stays empty until
  // SetDatabaseOptions is called.
  static TfraOptionsCorporateIdentity::TDatabaseOptions p;
  return p;
}

// Null when no provider is set or when the provider returns null.
TbfwOptionValues *Store() { return Provider() ? Provider()() : nullptr; }

// All three values are read and written in this one category, under the indexes 1, 2 and 3.
constexpr int kCategory = 5;

} // namespace

TfraOptionsCorporateIdentity::TfraOptionsCorporateIdentity(QWidget *AOwner) : TbfwOptionsFrame(AOwner)
{
  setObjectName(QStringLiteral("fraOptionsCorporateIdentity"));
  auto *col = new QVBoxLayout(this);
  // One accelerator group holds the labels and buttons of all three boxes.
  TbfwAcceleratorManagerGroup *g = FAccelerators.AddGroup();

  auto *paper = new QGroupBox(tr("Papier"), this);
  auto *pl = new QHBoxLayout(paper);
  coAdressblock = new QComboBox(paper);
  coAdressblock->setObjectName(QStringLiteral("coAdressblock"));
  coAdressblock->addItems({tr("Linksbündig"), tr("Rechtsbündig")});
  auto *lAdressblock = new QLabel(tr("Adressblock"), paper);
  bfwAddLabel(g, lAdressblock, coAdressblock);
  pl->addWidget(lAdressblock);
  pl->addWidget(coAdressblock, 1);
  col->addWidget(paper);

  auto *styles = new QGroupBox(tr("Formatvorlagen"), this);
  auto *sl = new QGridLayout(styles);
  auto *text = new QLabel(
      tr("Die Formatvorlagen legen das Layout der Drucksachen fest wie die Schriftart, Seitenränder usw. "), styles);
  text->setWordWrap(true);
  sl->addWidget(text, 0, 0, 1, 3);
  btnEdit = new QPushButton(tr("Bearbeiten"), styles);
  btnEdit->setObjectName(QStringLiteral("btnEdit"));
  btnReset = new QPushButton(tr("Zurücksetzen"), styles);
  btnReset->setObjectName(QStringLiteral("btnReset"));
  sl->addWidget(btnEdit, 1, 1);
  sl->addWidget(btnReset, 1, 2);
  sl->setColumnStretch(0, 1);
  col->addWidget(styles);

  auto *logo = new QGroupBox(tr("Drucklogo"), this);
  auto *ll = new QGridLayout(logo);
  imgLogo = new QLabel(logo);
  imgLogo->setObjectName(QStringLiteral("imgLogo"));
  imgLogo->setMinimumSize(160, 80);
  imgLogo->setFrameShape(QFrame::StyledPanel);
  imgLogo->setAlignment(Qt::AlignCenter);
  ll->addWidget(imgLogo, 0, 0, 3, 1);
  btnOpen = new QPushButton(tr("Öffnen"), logo);
  btnOpen->setObjectName(QStringLiteral("btnOpen"));
  btnRemove = new QPushButton(tr("Entfernen"), logo);
  btnRemove->setObjectName(QStringLiteral("btnRemove"));
  ll->addWidget(btnOpen, 0, 1);
  ll->addWidget(btnRemove, 1, 1);
  ll->setColumnStretch(0, 1);
  col->addWidget(logo);
  col->addStretch(1);

  g->AddButton(btnEdit, true);
  g->AddButton(btnReset, true);
  g->AddButton(btnOpen, true);
  g->AddButton(btnRemove);
  connect(btnEdit, &QPushButton::clicked, this, &TfraOptionsCorporateIdentity::btnEditClick);
  connect(btnReset, &QPushButton::clicked, this, &TfraOptionsCorporateIdentity::btnResetClick);
  connect(btnOpen, &QPushButton::clicked, this, &TfraOptionsCorporateIdentity::btnOpenClick);
  connect(btnRemove, &QPushButton::clicked, this, &TfraOptionsCorporateIdentity::btnRemoveClick);
}

void TfraOptionsCorporateIdentity::GetInfo(TbfwOptionsFrameInfo &AInfo)
{
  AInfo.Category = bfwOptionsCategoryDatenbank();
  AInfo.Name = tr("Corporate Identity");
  AInfo.HelpContext = hcOptionenCorporateIdentity;
}

// Replaces the provider for every instance, existing pages included, because they all read the
// same static.
void TfraOptionsCorporateIdentity::SetDatabaseOptions(TDatabaseOptions AProvider) { Provider() = std::move(AProvider); }

std::function<QString(QWidget *)> &TfraOptionsCorporateIdentity::OpenPictureHook()
{
  // Initialised once; callers may assign another function through the returned reference, and
  // every page then uses that one.
  static std::function<QString(QWidget *)> hook = [](QWidget *AOwner) {
    return QFileDialog::getOpenFileName(AOwner, tr("Drucklogo"), QString(), PictureFilter());
  };
  return hook;
}

QString TfraOptionsCorporateIdentity::PictureFilter()
{
  return tr("PNG-Dateien") + QStringLiteral(" (*.png);;") + tr("JPG-Dateien") + QStringLiteral(" (*.jpg *.jpeg);;") +
         tr("Bitmap-Dateien") + QStringLiteral(" (*.bmp)");
}

void TfraOptionsCorporateIdentity::Load()
{
  // Once: a second run would add a second "&".
  if (!FAcceleratorsApplied) {
    FAccelerators.ApplyAccelerators();
    FAcceleratorsApplied = true;
  }
  TbfwOptionValues *store = Store();
  if (!store)
    return;
  // The stored value is clamped to the two entries: a stored 7 shows "Rechtsbündig", and -3 shows
  // "Linksbündig".
  coAdressblock->setCurrentIndex(qBound(0, store->GetOption(kCategory, 1)->AsInteger(), 1));
  // FStyle is kept in memory only; the edit and reset buttons work on it, and only Save stores it.
  FStyle = store->GetOption(kCategory, 2)->AsString();
  // ShowLogo also sets FLogoFile, so Save writes back the same path even when the picture cannot
  // be shown.
  ShowLogo(store->GetOption(kCategory, 3)->AsString());
}

int TfraOptionsCorporateIdentity::Save()
{
  TbfwOptionValues *store = Store();
  if (!store)
    return 0;
  store->GetOption(kCategory, 1)->SetAsInteger(coAdressblock->currentIndex());
  store->GetOption(kCategory, 2)->SetAsString(FStyle);
  store->GetOption(kCategory, 3)->SetAsString(FLogoFile);
  // Both paths return 0.
  return 0;
}

void TfraOptionsCorporateIdentity::ShowLogo(const QString &AFile)
{
  // The path is kept before any check, so an unreadable or missing file still keeps its stored
  // path.
  FLogoFile = AFile;
  imgLogo->setToolTip(AFile);
  imgLogo->clear();
  // Whatever cannot be read (a Windows path, a metafile) is a missing
  // picture; the path stays until it is removed.
  if (AFile.isEmpty() || !QFileInfo(AFile).isFile())
    return;
  QImageReader reader(AFile);
  const QImage image = reader.read();
  // A file that QImageReader cannot decode leaves the label empty, while the path stays.
  if (!image.isNull())
    imgLogo->setPixmap(QPixmap::fromImage(image.scaled(imgLogo->minimumSize(), Qt::KeepAspectRatio,
                                                       Qt::SmoothTransformation)));
}

void TfraOptionsCorporateIdentity::btnEditClick()
{
  TbfwTextStylesEditor dlg(this);
  dlg.Execute(FStyle);
}

void TfraOptionsCorporateIdentity::btnResetClick()
{
  // Only a confirmed reset clears FStyle; the empty value reaches the store on the next Save.
  if (ShowDestructiveQuestion(tr("Alle Änderungen am Corporate Identity gehen verloren. Wollen Sie wirklich die "
                                 "CI-Werte zurücksetzen?")))
    FStyle.clear();
}

void TfraOptionsCorporateIdentity::btnOpenClick()
{
  // An empty result, as from a cancelled dialog, keeps the current logo.
  const QString file = OpenPictureHook()(this);
  if (!file.isEmpty())
    ShowLogo(QFileInfo(file).absoluteFilePath());
}

// Clears both the picture and the path, so the next Save stores an empty path.
void TfraOptionsCorporateIdentity::btnRemoveClick() { ShowLogo(QString()); }
