#pragma once
// The content of the page "Reinigungsgruppen": the open quote's cleaning
// groups in a grid; "Neu" and "Bearbeiten" open the dialog
// "Reinigungsgruppe" on the group, which saves the group and its service
// list itself.
//
//   auto *P = new TOffertePageReinigungsgruppen(Session, Access, Parent);
//   Page(pgiSdReinigungsgruppen)->SetEntryAction(eaDetails, [P] { P->Edit(false); });
#include <QStringList>
#include <QWidget>
#include <memory>

class QTableView;
class TCalcDataAccess;
class TDataSetItemModel;
class TOfferteSession;

class TOffertePageReinigungsgruppen : public QWidget
{
  Q_OBJECT
public:
  TOffertePageReinigungsgruppen(TOfferteSession &ASession, TCalcDataAccess &AData, QWidget *AParent = nullptr);
  ~TOffertePageReinigungsgruppen() override;

  // Shows the quote's groups again.
  void Refresh();
  // The dialog on a new group (ANeu) or on the focused one; true on OK.
  bool Edit(bool ANeu);

  // The guideline columns "RL A".."RL E" named by the floor-type letters
  // (hidden for a blank one) and, when ABand, their corrected twins.
  void SetGuidelineColumns(const QStringList &ACaptions, bool ABand);
  // The column of a field; -1 when the grid has none.
  int ColumnOfField(const QString &AField) const;

  QTableView *gvReinigungsgruppen;

private:
  void ShowGuidelineColumns();

  TOfferteSession &FSession;
  TCalcDataAccess &FData;
  std::unique_ptr<TDataSetItemModel> FModel;
  QStringList FLetters{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                       QStringLiteral("E")};
  bool FBand = false;
  int FStyleId = 0; // the corrected guidelines' content style
};
