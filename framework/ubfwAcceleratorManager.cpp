/*
 * Assigns keyboard accelerators by inserting '&' into captions, taking letters from a single pool
 * shared by all groups of a manager. Groups own their items, and each item owns a TbfwCaption
 * adapter; TbfwObjectCaption reaches a QObject through its text or title property.
 * ApplyAccelerators runs three priority passes over every group, gives each item the first free
 * letter in its caption and appends the colon or dots its options ask for.
 */
#include "framework/ubfwAcceleratorManager.h"

#include <QMetaProperty>
#include <QObject>
#include <QVariant>

namespace {

QChar UpperAZ(QChar C)
{
  // Only a to z: umlauts and other characters compare as they are.
  if (C >= QLatin1Char('a') && C <= QLatin1Char('z'))
    return QChar(C.unicode() - 'a' + 'A');
  return C;
}

} // namespace

const char *TbfwObjectCaption::PropertyName() const
{
  // A destroyed object leaves the QPointer null, so its caption reads as empty and writes do
  // nothing.
  if (!FObject)
    return nullptr;
  const QMetaObject *mo = FObject->metaObject();
  // Only a writable QString property counts, so a text property of another type falls through to
  // title.
  for (const char *name : {"text", "title"}) {
    const int i = mo->indexOfProperty(name);
    if (i >= 0 && mo->property(i).isWritable() && mo->property(i).metaType().id() == QMetaType::QString)
      return name;
  }
  return nullptr;
}

QString TbfwObjectCaption::Caption() const
{
  const char *name = PropertyName();
  return name ? FObject->property(name).toString() : QString();
}

void TbfwObjectCaption::SetCaption(const QString &ACaption)
{
  if (const char *name = PropertyName())
    FObject->setProperty(name, ACaption);
}

TbfwAcceleratorManagerItem *TbfwAcceleratorManagerGroup::AddItem(std::unique_ptr<TbfwCaption> ACaption,
                                                                 TbfwAcceleratorManagerItemPriority APriority,
                                                                 TbfwAcceleratorManagerItemOptions AOptions)
{
  FItems.push_back(std::make_unique<TbfwAcceleratorManagerItem>(std::move(ACaption), APriority, AOptions));
  // The group keeps ownership; the returned pointer stays valid while the group lives, because
  // growing the vector moves only the unique_ptr.
  return FItems.back().get();
}

TbfwAcceleratorManagerItem *TbfwAcceleratorManagerGroup::AddItem(QObject *AComponent,
                                                                 TbfwAcceleratorManagerItemPriority APriority,
                                                                 TbfwAcceleratorManagerItemOptions AOptions)
{
  return AddItem(std::make_unique<TbfwObjectCaption>(AComponent), APriority, AOptions);
}

TbfwAcceleratorManagerItem *TbfwAcceleratorManagerGroup::AddButton(QObject *AComponent, bool AThreePoints,
                                                                   TbfwAcceleratorManagerItemPriority APriority,
                                                                   TbfwAcceleratorManagerItemOptions AOptions)
{
  return AddItem(AComponent, APriority, AThreePoints ? AOptions | ioThreePoints : AOptions);
}

TbfwAcceleratorManagerItem *TbfwAcceleratorManagerGroup::AddCheckbox(QObject *AComponent,
                                                                     TbfwAcceleratorManagerItemPriority APriority,
                                                                     TbfwAcceleratorManagerItemOptions AOptions)
{
  return AddItem(AComponent, APriority, AOptions);
}

void TbfwAcceleratorManagerGroup::DisableChars(const QString &AChars)
{
  // Duplicates do no harm: removing a letter that is already gone from the pool finds nothing.
  for (QChar c : AChars)
    FDisabledChars += UpperAZ(c);
}

TbfwAcceleratorManagerGroup *TbfwAcceleratorManagerGroup::AddGroup()
{
  FGroups.push_back(std::make_unique<TbfwAcceleratorManagerGroup>());
  return FGroups.back().get();
}

TbfwAcceleratorManagerGroup *TbfwAcceleratorManager::AddGroup()
{
  FGroups.push_back(std::make_unique<TbfwAcceleratorManagerGroup>());
  return FGroups.back().get();
}

void TbfwAcceleratorManager::ApplyAccelerators()
{
  // One pool for the whole manager: a letter is given at most once.
  FFree = LetterList();
  // Passes run high, normal, low, so higher-priority items choose first wherever they stand in the
  // group.
  for (TbfwAcceleratorManagerItemPriority pass : {ipHigh, ipNormal, ipLow}) {
    for (const auto &group : FGroups) {
      group->FUsedChars.clear();
      for (QChar c : group->FDisabledChars) {
        // The group's disabled letters leave the shared pool before its items are served.
        const int i = FFree.indexOf(c);
        if (i >= 0)
          FFree.remove(i, 1);
      }
      for (const auto &item : group->FItems) {
        if (item->Priority() != pass)
          continue;
        TbfwCaption *control = item->Control();
        QString caption = control->Caption();
        if (!caption.isEmpty() && (item->Options() & ioAccelerator)) {
          // Scans left to right and marks the first character whose upper-case form is still free.
          // With A taken, "Ansicht" becomes "A&nsicht"; characters outside the pool, such as
          // umlauts or blanks, are skipped.
          for (int i = 0; i < caption.size(); ++i) {
            const QChar c = UpperAZ(caption.at(i));
            const int f = FFree.indexOf(c);
            if (f >= 0) {
              caption.insert(i, QLatin1Char('&'));
              group->FUsedChars += c;
              FFree.remove(f, 1);
              break;
            }
          }
        }
        // The colon and dots are added whether or not a letter was found, and for empty captions
        // too.
        if (item->Options() & ioColon)
          caption += QLatin1Char(':');
        if (item->Options() & ioThreePoints)
          caption += QStringLiteral("...");
        control->SetCaption(caption);
      }
    }
  }
}
