#pragma once
// The rules of the person dialog (TDlgPerson), without a window: caption,
// which parts show, the firm's staff list, adding, editing and removing a
// contact person, and the list of a firm's contact persons for pick lists.
//
//   TPersonPresenter P(Data, FirmaID);
//   Dlg.setWindowTitle(TPersonPresenter::Caption(FirmaID, !Person.IsEmpty()));
//   auto Staff = P.LoadStaff(Person);
//   P.EditContact(Person, 0, [&](TDataSet &AContact, int AFirma) { return NestedDialog(AContact, AFirma); });
#include "platform/sql/sqlDialect.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TbfwDataModule;
class TDataSet;

class TPersonPresenter
{
public:
  // AFirmaID: the firm a contact person belongs to; 0 for a customer or firm.
  TPersonPresenter(TbfwDataModule &AData, int AFirmaID) : FData(AData), FFirmaID(AFirmaID) {}
  int FirmaID() const { return FFirmaID; }

  // "Ansprechperson" or "Kunde", then "bearbeiten" or "erfassen".
  static QString Caption(int AFirmaID, bool AHasRows);
  // The staff grid and its buttons: a firm salutation (FkGeschlecht 0) is
  // chosen and the person is no contact person.
  static bool StaffVisible(int AFirmaID, bool ASalutationChosen, int AGeschlecht);
  // Contact persons have no address of their own.
  static bool AddressVisible(int AFirmaID) { return AFirmaID <= 0; }

  // The firm's contact persons (none while the person row is inserted).
  QString StaffSQL(const TDataSet &APerson) const;
  std::unique_ptr<TDataSet> LoadStaff(const TDataSet &APerson) const;

  // Edits a contact person in a nested dialog; returns the contact's
  // PersonID on OK, -1 otherwise.
  using TEditContact = std::function<int(TDataSet &AContact, int AFirmaID)>;
  // "Hinzufügen" (AContactID 0) and "Bearbeiten": the person row is posted
  // first and must then be stored; a contact the nested dialog returns is
  // linked to it (kind -1) unless it is already. True when the dialog ran,
  // so the staff list is to be reloaded.
  bool EditContact(TDataSet &APerson, int AContactID, const TEditContact &AEdit);
  // "Entfernen": asks, then deletes the contact through the person logic;
  // a refusal is told. True when the contact is gone.
  bool RemoveContact(int AContactID);

  // The query of a firm's contact persons, ListFull being "Anrede Name
  // Vorname": SQL Server's text as it always was, SQLite's built for it.
  static QString AnsprechpersonSQL(TSQLDialect ADialect, int AFirmaID);
  struct TContact
  {
    int PersonID = 0;
    QString ListFull;
  };
  static std::vector<TContact> Ansprechpersonen(TbfwDataModule &AData, int AFirmaID);
  // "Name Vorname" of a person, as the contact lists show the customer
  // itself; empty when there is no such person.
  static QString PersonName(TbfwDataModule &AData, int APersonID);

private:
  TbfwDataModule &FData;
  int FFirmaID;
};
