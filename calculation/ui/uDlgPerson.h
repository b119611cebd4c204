#pragma once
// The person dialog: a customer, a firm with its contact persons
// ("Mitarbeiter"), a contact person of a firm, or the own company. The
// rules live in TPersonPresenter; the dialog shows them.
//
//   TDlgPerson Dlg(Data, this);
//   if (Dlg.Execute(Customer.get(), 0)) Id = Dlg.PersonID();
//   TDlgPerson::FillAnsprechpersonCombo(Data, FirmaID, coKontakt);  // a firm's contacts
#include "calculation/ui/uDlgDataDialog.h"
#include "framework/ubfwAcceleratorManager.h"

#include <memory>
#include <vector>

class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class TbcxDBComboBox;
class TbcxDBEditBinding;
class TbfwDataModule;
class TDataSetItemModel;
class TPersonPresenter;

class TDlgPerson : public TDlgDataDialog
{
  Q_OBJECT
public:
  explicit TDlgPerson(TbfwDataModule &AData, QWidget *AParent = nullptr);
  ~TDlgPerson() override;

  // Edits the current (or, on an empty dataset, a new) person; AFirmaID is
  // the firm of a contact person, 0 otherwise. On OK PersonID is the row's.
  bool Execute(TDataSet *ADataset, int AFirmaID);
  // The person's PersonID after OK; -1 otherwise.
  int PersonID() const { return FPersonID; }
  int FirmaID() const { return FFirmaID; }

  // Appends one item per contact person of the firm (value PersonID, text
  // "Anrede Name Vorname"); the number of contacts.
  static int FillAnsprechpersonCombo(TbfwDataModule &AData, int AFirmaID, TbcxDBComboBox *AItems);

  void Load() override;

  // A caption of the caller's instead of "Kunde bearbeiten" and the like.
  QString Caption;

  // The firm's contact persons shown now (null before Load).
  TDataSet *StaffDataset() const { return FMADataset.get(); }

  TbcxDBComboBox *coAnrede;
  QLineEdit *eName;
  QLineEdit *eVorname;
  QGroupBox *gbAdresse;
  QLineEdit *eStrasse;
  QLineEdit *eZusatz1;
  QLineEdit *eZusatz2;
  QLineEdit *ePLZ;
  QLineEdit *eTelefonG;
  QLineEdit *eTelefonP;
  QLineEdit *eNatel;
  QLineEdit *eEMail;
  QLineEdit *eInternet;
  QLineEdit *eTraloID;
  QPlainTextEdit *mText;
  QGroupBox *gbMitarbeiter;
  QTableView *gridMA;
  QPushButton *btnMAAdd;
  QPushButton *btnMAEdit;
  QPushButton *btnMADel;

public Q_SLOTS:
  // "Hinzufügen" (AEdit false) and "Bearbeiten" (AEdit true).
  void btnMAAddClick(bool AEdit);
  void btnMADelClick();

protected:
  void showEvent(QShowEvent *AEvent) override;

private:
  QLineEdit *AddEdit(QWidget *AParent, const QString &AName, const QString &ACaption, const QString &AField,
                     QGridLayout *AGrid, int ARow, int AColumn);
  void UpdateLayout();
  void LoadStaff();
  // The PersonID of the contact selected in the staff grid; 0 when none.
  int SelectedContact() const;

  TbfwDataModule &FData;
  std::unique_ptr<TPersonPresenter> FPresenter;
  int FFirmaID = 0;
  int FPersonID = -1;
  std::unique_ptr<TDataSet> FMADataset;
  std::unique_ptr<TDataSetItemModel> FMAModel;
  std::vector<std::unique_ptr<TbcxDBEditBinding>> FBindings;
  std::vector<std::pair<QLabel *, QWidget *>> FLabels;
  TbfwAcceleratorManager FAccelerators;
  bool FPlaced = false;
};
