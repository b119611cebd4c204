#pragma once
// The record logic of persons (tPerson): customers, contact persons and the
// own company (PersonID 1). Defaults of a new person, the change log,
// guarded deletes, the company salutation, and links between persons
// (tBeziehung; kind -1 links a contact person to its employer).
//
//   auto BL = TBaseRecordBusinessLogic::Create<TBLPerson>(&Data, Contact.get());
//   ... Contact posted ...
//   BL->VerbindenZu(FirmaID, -1);   // the contact now belongs to the firm
//   if (!BL->Delete()) ...          // person 1 or a site's person: refused
#include "database/uBaseRecordBusinessLogicPemrix.h"

class TBLPerson : public TBaseRecordBusinessLogicPemrixDatachild
{
public:
  using TBaseRecordBusinessLogicPemrixDatachild::TBaseRecordBusinessLogicPemrixDatachild;

  // Refuses person 1 and every person a site names as manager, manager's
  // company or clerk.
  bool CanDelete() override;
  // FkAnrede := the first company salutation (FkGeschlecht 0); unchanged
  // when there is none.
  void SetAnredeToFirma();
  // Links this person (FkPerson1) to APersonID (FkPerson2) with the kind
  // AArt, unless that link exists; a new link of kind -1 also gives this
  // person FkAdresstyp 2 and FkStandardAdresse -1 (the employer's address).
  // All of it in one transaction level. Raises when the person is not
  // posted (browse state); False when the database refused (LastErrorMsg).
  bool VerbindenZu(int APersonID, int AArt);

  // The queries in ADialect, keys formatted in.
  static QString FirstAnredeSQL(TSQLDialect ADialect);
  static QString FirstFirmaAnredeSQL(TSQLDialect ADialect);
  static QString FirstAdressformatSQL(TSQLDialect ADialect);
  static QString MaxPersonIDSQL(TSQLDialect ADialect);
  static QString UsedBySitesSQL(int APersonID);
  static QString DeleteLinksSQL(int APersonID);
  static QString FindLinkSQL(int APerson1, int APerson2, int AArt);
  // The persons a quote's customer is chosen from: firms and private
  // persons, not contact persons, and not the own firm (person 1), which
  // signs the quotes.
  static QString CustomerWhere();
  // Whether AName is no name of the own firm yet: empty, or the initial
  // "MANDANT" of a new database (any case; "Mandant" when the program made
  // the row). Such a firm is asked for and never printed.
  static bool IsOwnFirmPlaceholder(const QString &AName);

protected:
  // The person's links in both directions, then the person.
  bool DoDelete() override;
  void FillDefaults() override;
  // The change log, and on a database file the number of HoralisID, an
  // AutoInc column that is not the key: the file's engine does not number it.
  void DoBeforePost() override;

private:
  int PersonID() const;
};
