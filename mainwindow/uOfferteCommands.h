#pragma once
// The commands of the main window's ribbon and application menu, without a
// widget: caption, bar group, tag, checked ("down"), enabled and visible
// state, and the handler that runs on a click. The window shows each one as
// a QAction; its controller sets the rules; later units hand in handlers.
//
//   TOfferteCommands &C = Controller.Commands();
//   C.Register("mbBerechnen", [&] { Calc.Run(); });   // enabled from now on
//   C.Click("mbBerechnen");                           // false when disabled
//   QObject::connect(&C, &TOfferteCommands::Changed, ...);  // to the actions
//
// A command is enabled when the window's rule for it holds (SetRule, by
// UpdateActions) and it has a handler, so a command whose work has not been
// built yet stays greyed out. Commands of one bar group other than 0 are
// exclusive: putting one down puts the others up.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// Bar group of the view commands; their tags are page indexes.
constexpr int OfferteViewGroup = 1100;
// Bar group of the disposition-group buttons (tags 1 to 3).
constexpr int OfferteDispoGroup = 1;
// The commands that add a room-book node, one per kind (the tag), captioned
// by it.
constexpr const char *OfferteNewNodeCommands[] = {"mbrdNeuStandort",   "mbrdNeuObjekt", "mbrdNeuStockwerk",
                                                  "mbrdNeuRaumgruppe", "mbrdNeuRaum",   "mbrdNeuAussenflaeche"};

struct TOfferteCommand
{
  QString Name;
  QString Caption;
  QString Hint;
  int Group = 0;
  int Tag = 0;
  bool Checkable = false;
  bool Down = false;
  bool Visible = true;
  // What the window's rule says; Enabled() adds the handler.
  bool Rule = true;
  std::function<void()> Handler;

  bool Enabled() const { return Rule && bool(Handler); }
};

class TOfferteCommands : public QObject
{
  Q_OBJECT
public:
  // Every command of the window, with no handler.
  TOfferteCommands();
  ~TOfferteCommands() override;

  int Count() const { return int(FItems.size()); }
  TOfferteCommand &Item(int AIndex) const { return *FItems.at(AIndex); }
  // nullptr for an unknown name.
  TOfferteCommand *Find(const QString &AName) const;
  QStringList Names() const;
  // The command of a view with that page index (group 1100); nullptr when none.
  TOfferteCommand *ViewCommand(int ATag) const;

  // Sets the handler (empty: none). False for an unknown name.
  bool Register(const QString &AName, std::function<void()> AHandler);
  bool HasHandler(const QString &AName) const;
  bool IsEnabled(const QString &AName) const;
  bool IsVisible(const QString &AName) const;
  bool IsDown(const QString &AName) const;

  void SetRule(const QString &AName, bool AValue);
  void SetVisible(const QString &AName, bool AValue);
  void SetCaption(const QString &AName, const QString &ACaption);
  // Down puts the others of its bar group up.
  void SetDown(const QString &AName, bool AValue);

  // As a click on the button: nothing when the command is disabled or
  // hidden; a checkable command of a group goes down first, one without a
  // group toggles; then the handler runs. True when it ran.
  bool Click(const QString &AName);

  // Groups changes, so a window updates its actions once (as the bar
  // manager's BeginUpdate/EndUpdate).
  void BeginUpdate();
  void EndUpdate();

Q_SIGNALS:
  // One command's state or caption changed (outside an update).
  void Changed(const QString &AName);
  // Several commands may have changed (at the end of an update).
  void ChangedAll();

private:
  TOfferteCommand &Add(const QString &AName, const QString &ACaption, int AGroup = 0, int ATag = 0,
                       bool ACheckable = false);
  void Notify(const QString &AName);

  std::vector<std::unique_ptr<TOfferteCommand>> FItems;
  int FUpdate = 0;
  bool FPending = false;
};
