#pragma once
// What the new-object wizard does without its window: the template list
// from five sources (own templates, template files, the web service's
// channels or else the offline templates of the resource file, existing
// calculations), the rules of its pages, and the finish that makes the new
// site and contract - empty or as a copy of the chosen template - in one
// transaction of the open database.
//
//   TOfferteNeuLogik L(Data, IsTemplateDatabase);
//   L.ResourceFile = Res;                    // may be null
//   L.LoadVorlagen();                        // qVorlagen, Expanded, FocusID
//   L.SelectRow(Id);
//   if (!L.CanLeaveVorlage()) ...            // message shown, page stays
//   if (L.Finish() == 0) Open(L.ResultID());  // else L.Summary() says why
//
// Web templates arrive as transfer files and are restored into the private
// temporary folder, offline templates are written there; every temporary
// file is removed again whatever happens.
#include "platform/data/dataMemTable.h"
#include "platform/rtl/rtlCurrency.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TbfwAppResourceFile;
class TbfwDataModule;
class TbfwSQLiteDataModule;
class TbfwWebDocs;
class TBLObjekt;
class TBLObjektVertrag;
class TBLPerson;
class TDataSet;

class TOfferteNeuLogik
{
public:
  // Row types of qVorlagen (FkTyp).
  enum {
    vtLaden = -1,
    vtEigeneGruppe = 10,
    vtEigene = 11,
    vtWebGruppe = 20,
    vtWeb = 22,
    vtTutorialGruppe = 30,
    vtTutorial = 31,
    vtOfflineGruppe = 40,
    vtOffline = 41,
    vtDatei = 50,
    vtDateiKalkulation = 51,
    vtVorhandeneGruppe = 60,
    vtVorhandene = 61,
    vtVorhandenePlatzhalter = 62,
    vtSanbrioGruppe = 70,
    vtSanbrio = 71
  };
  // The wizard's pages.
  enum { pgVorlage = 0, pgDetails = 1, pgStundensatz = 2, pgFertig = 3 };
  // Calculation methods (the three radio buttons).
  enum { bmRaumbuch = 0, bmPauschalbetrag = 1, bmPauschalstunden = 2 };
  // Results of Finish besides 0.
  enum {
    frOeffnen = -1,       // the template database cannot be opened
    frDownload = -2,      // no usable transfer file from the web service
    frKopie = -3,         // the copier failed (it rolled back)
    frKeinVertrag = -4,   // the template holds no contract
    frSchreiben = -5,     // writing the new site or contract failed
    frOfflineFehlt = -10  // the offline template is not in the resource file
  };

  static const QString KategorieV2;
  static const QString KategorieSanbrio;
  static const QString KategorieTutorials;

  // ATemplateDatabase: the open database is itself a template database, so
  // "Eine eigene Vorlage erstellen." is checked and locked.
  TOfferteNeuLogik(TbfwDataModule &AData, bool ATemplateDatabase);
  ~TOfferteNeuLogik();
  TOfferteNeuLogik(const TOfferteNeuLogik &) = delete;
  TOfferteNeuLogik &operator=(const TOfferteNeuLogik &) = delete;

  TbfwDataModule &Data() const { return FData; }
  // The application resource database (offline templates); may be null.
  TbfwAppResourceFile *ResourceFile = nullptr;
  // The template files to list; the user's list (option 2-7) unless set.
  QStringList VorlagenDateien;
  // Opens the customer list when leaving "Details eingeben" without a
  // customer; sets it through SetKunde.
  std::function<void()> ChooseCustomer;
  // Each status line of the finish as it is appended.
  std::function<void(const QString &ALine)> OnStatus;

  TbfwWebDocs &WebDocsV2() const { return *FWebDocsV2; }
  TbfwWebDocs &WebDocsSanbrio() const { return *FWebDocsSanbrio; }
  TbfwWebDocs &WebDocsTutorials() const { return *FWebDocsTutorials; }

  TMemTable &qVorlagen() { return FVorlagen; }
  TMemTable &qData() { return FDataRow; }

  // --- the template list
  // True once the whole list is loaded (the web service is asked on the
  // way, so events run meanwhile).
  bool ListLoaded() const { return FListLoaded; }
  // Loads the list once (while qVorlagen is closed).
  void LoadVorlagen();
  // The rows shown expanded and the row to focus after loading.
  QSet<int> Expanded;
  int FocusID = 0;
  // Expanding a row: a group of existing calculations is filled the first
  // time (its placeholder replaced) and becomes the focus.
  void ExpandRow(int AID);
  // Makes AID the current row of qVorlagen; false when there is none.
  bool SelectRow(int AID);
  int CurrentID() const;
  int CurrentType() const;

  // --- the check boxes of the first page and the third
  bool KeineVorlage = false;
  bool EigeneVorlage = false;
  bool EigeneVorlageLocked() const { return FTemplateDatabase; }
  bool Richtleistungen = false;
  bool Kontrollreinigung = false;
  int Berechnungsmethode = bmRaumbuch;

  // --- page rules
  // Leaving "Vorlage wählen" forward: false (with the message) when no
  // valid template row is chosen.
  bool CanLeaveVorlage();
  // Where a move from ACurrent goes (tutorials skip two pages both ways).
  int NextPage(int ACurrent, bool AForward) const;
  struct TDetailsLayout
  {
    QString LabelAdresse;
    QString LabelPLZOrt;
    QString GroupCaption;
    bool KundeVisible = true;
  };
  // Before "Details eingeben": the captions; with an own template the
  // customer becomes person 1.
  TDetailsLayout PrepareDetails();
  // Leaving "Details eingeben" forward: without a customer the list opens;
  // still none keeps the page.
  bool CanLeaveDetails();
  // The customer changed: the contacts are read again, the contact is the
  // first of them or the customer itself.
  void SetKunde(int APersonID);
  int Kunde() const;
  int Ansprechperson() const;
  bool AnsprechpersonEnabled() const { return FAnsprechpersonen.size() > 0; }
  // The contact combo's entries: empty for "none", else the customer's key
  // first, then the contacts.
  const std::vector<int> &Ansprechpersonen() const { return FAnsprechpersonen; }
  void SetAnsprechperson(int APersonID);
  // After "Stundensatz und Einstellungen" is shown: rate and boxes from the
  // options 7-1 to 7-3, then from the chosen template.
  void LoadStundensatz();
  // Leaving "Stundensatz und Einstellungen" forward or finishing there: a
  // quote is not made at a rate of 0; false with the message.
  bool CanLeaveStundensatz();

  // --- finish
  // 0 with ResultID set, else one of the fr* results; the message was shown.
  int Finish();
  int ResultID() const { return FResultID; }
  const QStringList &Summary() const { return FSummary; }
  // The engine's or the copier's message of the last failure.
  const QString &LastError() const { return FLastError; }

  TBLObjekt *BLObjekt() const { return FBLObjekt.get(); }
  TBLObjektVertrag *BLObjektVertrag() const { return FBLObjektVertrag.get(); }
  TBLPerson *BLPerson() const { return FBLPerson.get(); }
  // A person appended through the person logic with the firm's salutation,
  // for "Neuer Kunde erfassen"; the person dialog edits and posts it.
  TDataSet *NeuerKunde();

private:
  int AddRow(int AParent, int AType, const QString &AName, const QString &ADocument = QString());
  // The caption of a calculation row: address (and town), then its number.
  static QString KalkulationCaption(const TDataSet &AQuery, bool AWithTown);
  void SetRowData(int AID, const QString &AVersion, const QString &AAnbieter, const QString &AOptions,
                  const QVariant &AStundensatz, int AKB = 0);
  void LoadEigene(bool &AFound);
  void LoadDateien(bool &AFound);
  // A group with one row per document of a channel whose list was read;
  // nothing when it has none.
  void AddChannelRows(TbfwWebDocs &AChannel, int AGroupType, const QString &AGroupName, int ARowType, bool AWithKB);
  // The offline templates of the resource file (category 5), the filter
  // back to all afterwards.
  void LoadOffline();
  void Status(const QString &ALine);
  int Fail(int AResult, const QString &AMessage, const QString &ADetails);
  // The template database of a web, offline or file row; AFile set.
  int PrepareTemplateFile(int AType, const QString &ADocument, QStringList &ATempFiles, QString &AFile);
  int CopyAndWrite(int AType, const QString &ADocument, int ASampleCustomer, QStringList &ATempFiles);
  void WriteNew(TDataSet &ASite, TDataSet &AContract, bool ANew, int AType, int ASampleCustomer);

  TbfwDataModule &FData;
  bool FTemplateDatabase;
  TMemTable FVorlagen;
  TMemTable FDataRow;
  std::unique_ptr<TbfwWebDocs> FWebDocsV2;
  std::unique_ptr<TbfwWebDocs> FWebDocsSanbrio;
  std::unique_ptr<TbfwWebDocs> FWebDocsTutorials;
  std::unique_ptr<TBLPerson> FBLPerson;
  std::unique_ptr<TBLObjekt> FBLObjekt;
  std::unique_ptr<TBLObjektVertrag> FBLObjektVertrag;
  std::unique_ptr<TDataSet> FPersonQuery;
  std::unique_ptr<TDataSet> FSite;
  std::unique_ptr<TDataSet> FContract;
  std::vector<int> FAnsprechpersonen;
  QSet<int> FFilled;
  int FResultID = 0;
  bool FListLoaded = false;
  QStringList FSummary;
  QString FLastError;
};
