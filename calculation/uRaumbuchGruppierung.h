#pragma once
// Room-book groupings: every node carries five free grouping values
// (Gruppierung1..5 in tArbeitsposition). What each grouping is called and
// which entries it offers is kept per contract in the processing option
// "raumbuchgruppierung": the lines "1=" .. "5=", each holding the comma text
// of one grouping, whose entry lines hold the comma text of one entry, so
// the option quotes three levels deep.
//
//   TStringList Groups;
//   Groups.SetCommaText(BL->GetBearbeitungsoption(kRaumbuchGruppierungOption));
//   TRaumbuchGruppierung G;
//   G.LoadFromGroups(Groups, 2);           // grouping 2
//   TRaumbuchGruppierungItem &E = G.Add(); // id = NextFreeID
//   E.SetName("Zone A");
//   G.SaveToGroups(Groups, 2);
//   G.FillImageItems(*Combo);              // a TbcxDBComboBox: empty item, then the entries
//
// Groupings are value objects, rebuilt from the text whenever needed.
#include "platform/rtl/rtlClasses.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class TRaumbuchGruppierung;

// The colour value that means "no colour".
constexpr int clNone = 0x1FFFFFFF;

// The contract's processing option that holds the five groupings.
inline const char *const kRaumbuchGruppierungOption = "raumbuchgruppierung";
constexpr int kRaumbuchGruppierungCount = 5;

class TRaumbuchGruppierungItem
{
public:
  explicit TRaumbuchGruppierungItem(TRaumbuchGruppierung *AOwner) : FOwner(AOwner) {}

  QString Name() const { return FName; }
  void SetName(const QString &AValue) { FName = AValue; }
  // The value stored in Gruppierung1..5 of a node.
  int ID() const { return FID; }
  void SetID(int AValue) { FID = AValue; }
  // Kept through reading and writing; clNone when not set.
  int Color() const { return FColor; }
  void SetColor(int AValue) { FColor = AValue; }
  TRaumbuchGruppierung *Owner() const { return FOwner; }

  // "n=<name>,id=<id>" and ",c=<colour>" unless the colour is clNone.
  QString CommaText() const;
  // Reads n, id (0 when missing or no integer) and c (clNone likewise);
  // an id at or above the owner's NextFreeID moves it behind the id.
  void SetCommaText(const QString &AValue);

private:
  QString FName;
  int FID = 0;
  int FColor = clNone;
  TRaumbuchGruppierung *FOwner;
};

class TRaumbuchGruppierung
{
public:
  TRaumbuchGruppierung() = default;
  TRaumbuchGruppierung(const TRaumbuchGruppierung &) = delete;
  TRaumbuchGruppierung &operator=(const TRaumbuchGruppierung &) = delete;

  // An empty name means the grouping is not used.
  QString Name() const { return FName; }
  void SetName(const QString &AValue) { FName = AValue; }
  int NextFreeID() const { return FNextFreeID; }
  void SetNextFreeID(int AValue) { FNextFreeID = AValue; }

  int Count() const { return int(FItems.size()); }
  TRaumbuchGruppierungItem &Items(int AIndex) const;
  // A new entry at the end with ID = NextFreeID, which goes up by one.
  TRaumbuchGruppierungItem &Add();
  void Delete(int AIndex);
  void Clear() { FItems.clear(); }
  // The first entry with that id; null when there is none.
  TRaumbuchGruppierungItem *FindItem(int AID) const;
  int IndexOf(const TRaumbuchGruppierungItem *AItem) const;

  // "n=<name>,f=<next free id>", then "<id>=<entry comma text>" per entry.
  QString CommaText() const;
  // Reads n and f (1 when missing or no integer), then every line whose name
  // is a whole integer as one new entry, in order (see Add and the entry's
  // SetCommaText); lines with other names are ignored.
  void SetCommaText(const QString &AValue);

  // Grouping ANumber (1..5) from the option's lines, and back into them.
  void LoadFromGroups(const TStringList &AGroups, int ANumber);
  void SaveToGroups(TStringList &AGroups, int ANumber) const;

  // Fills the items of an image combo box (a TbcxDBComboBox or anything with
  // clear() and AddItem(value, description, tag)): one empty item with a
  // Null value, then one item per entry (entry name, entry id), without
  // repainting in between.
  template <class TComboItems> void FillImageItems(TComboItems &AItems) const
  {
    const bool Updates = AItems.updatesEnabled();
    AItems.setUpdatesEnabled(false);
    AItems.clear();
    AItems.AddItem(QVariant(), QString(), 0);
    for (const auto &Item : FItems)
      AItems.AddItem(Item->ID(), Item->Name(), 0);
    AItems.setUpdatesEnabled(Updates);
  }

private:
  QString FName;
  int FNextFreeID = 1;
  std::vector<std::unique_ptr<TRaumbuchGruppierungItem>> FItems;
};
