#pragma once
// Keyboard accelerators assigned at run time: captions in the forms carry no
// "&", so translated captions get distinct letters too. A form registers its
// captioned controls in groups and calls ApplyAccelerators once, after its
// captions are final (a second call would add a second "&", ":" or "...").
#include <QList>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

class QObject;

enum TbfwAcceleratorManagerItemPriority { ipNormal, ipHigh, ipLow };

enum TbfwAcceleratorManagerItemOption { ioAccelerator = 1, ioColon = 2, ioThreePoints = 4 };
using TbfwAcceleratorManagerItemOptions = int;
constexpr TbfwAcceleratorManagerItemOptions ioDefault = ioAccelerator | ioColon;

// Reads and writes one caption. Anything with a caption can take part.
class TbfwCaption
{
public:
  virtual ~TbfwCaption() = default;
  virtual QString Caption() const = 0;
  virtual void SetCaption(const QString &ACaption) = 0;
};

// The caption of a QObject is its "text" property (labels, buttons, check
// boxes, actions), else its "title" (group boxes); objects without either
// have an empty caption and are never changed.
class TbfwObjectCaption : public TbfwCaption
{
public:
  explicit TbfwObjectCaption(QObject *AObject) : FObject(AObject) {}
  QString Caption() const override;
  void SetCaption(const QString &ACaption) override;
  QObject *Object() const { return FObject; }

private:
  const char *PropertyName() const;
  QPointer<QObject> FObject;
};

class TbfwAcceleratorManagerItem
{
public:
  TbfwAcceleratorManagerItem(std::unique_ptr<TbfwCaption> ACaption, TbfwAcceleratorManagerItemPriority APriority,
                             TbfwAcceleratorManagerItemOptions AOptions)
      : FCaption(std::move(ACaption)), FPriority(APriority), FOptions(AOptions)
  {
  }
  TbfwCaption *Control() const { return FCaption.get(); }
  TbfwAcceleratorManagerItemPriority Priority() const { return FPriority; }
  TbfwAcceleratorManagerItemOptions Options() const { return FOptions; }

private:
  std::unique_ptr<TbfwCaption> FCaption;
  TbfwAcceleratorManagerItemPriority FPriority;
  TbfwAcceleratorManagerItemOptions FOptions;
};

class TbfwAcceleratorManagerGroup
{
public:
  TbfwAcceleratorManagerItem *AddItem(std::unique_ptr<TbfwCaption> ACaption,
                                      TbfwAcceleratorManagerItemPriority APriority = ipNormal,
                                      TbfwAcceleratorManagerItemOptions AOptions = ioDefault);
  TbfwAcceleratorManagerItem *AddItem(QObject *AComponent, TbfwAcceleratorManagerItemPriority APriority = ipNormal,
                                      TbfwAcceleratorManagerItemOptions AOptions = ioDefault);
  // AThreePoints: buttons that open a dialog.
  TbfwAcceleratorManagerItem *AddButton(QObject *AComponent, bool AThreePoints = false,
                                        TbfwAcceleratorManagerItemPriority APriority = ipNormal,
                                        TbfwAcceleratorManagerItemOptions AOptions = ioAccelerator);
  TbfwAcceleratorManagerItem *AddCheckbox(QObject *AComponent, TbfwAcceleratorManagerItemPriority APriority = ipNormal,
                                          TbfwAcceleratorManagerItemOptions AOptions = ioAccelerator);
  // Lower-case a to z become upper case; other characters stay as they are.
  void DisableChars(const QString &AChars);
  // Sub-groups are kept but not visited by ApplyAccelerators.
  TbfwAcceleratorManagerGroup *AddGroup();

  int Count() const { return int(FItems.size()); }
  TbfwAcceleratorManagerItem *Items(int AIndex) const { return FItems.at(AIndex).get(); }
  QString DisabledChars() const { return FDisabledChars; }
  QString UsedChars() const { return FUsedChars; }

private:
  friend class TbfwAcceleratorManager;
  std::vector<std::unique_ptr<TbfwAcceleratorManagerItem>> FItems;
  std::vector<std::unique_ptr<TbfwAcceleratorManagerGroup>> FGroups;
  QString FDisabledChars;
  QString FUsedChars;
};

class TbfwAcceleratorManager
{
public:
  // K before J, as the letter list has always been.
  static QString LetterList() { return QStringLiteral("ABCDEFGHIKJLMNOPQRSTUVWXYZ0123456789"); }

  TbfwAcceleratorManagerGroup *AddGroup();
  int GroupCount() const { return int(FGroups.size()); }
  TbfwAcceleratorManagerGroup *Groups(int AIndex) const { return FGroups.at(AIndex).get(); }

  void ApplyAccelerators();
  // The letters still free after the last ApplyAccelerators.
  QString FreeLetters() const { return FFree; }

private:
  std::vector<std::unique_ptr<TbfwAcceleratorManagerGroup>> FGroups;
  QString FFree;
};
