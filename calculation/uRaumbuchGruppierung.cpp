/*
 * Reads and writes room-book groupings as nested comma text. A grouping owns its entries through
 * unique pointers and hands out ids from its NextFreeID counter. Each entry tells its owner when
 * it reads an id that later Add calls could hand out again. The grouping's SetCommaText clears its
 * entries, then calls Add for each line named by an integer; that entry's SetCommaText then
 * overwrites the id Add gave it and moves the counter on if needed. LoadFromGroups and
 * SaveToGroups pick the one numbered line of the option's outer list.
 */
#include "calculation/uRaumbuchGruppierung.h"

#include <QStringLiteral>

namespace {

// "n=", "id=" and "c=" as the run-time library's comma text writes them.
QString Line(const char *AName, const QString &AValue) { return QLatin1String(AName) + QLatin1Char('=') + AValue; }

} // namespace

QString TRaumbuchGruppierungItem::CommaText() const
{
  TStringList Lines;
  Lines.Add(Line("n", FName));
  Lines.Add(Line("id", QString::number(FID)));
  // Leaving the colour out when it is clNone still round-trips, because SetCommaText falls back to
  // clNone for a missing c.
  if (FColor != clNone)
    Lines.Add(Line("c", QString::number(FColor)));
  return Lines.CommaText();
}

void TRaumbuchGruppierungItem::SetCommaText(const QString &AValue)
{
  TStringList Lines;
  Lines.SetCommaText(AValue);
  FName = Lines.Values(QStringLiteral("n"));
  FColor = StrToIntDef(Lines.Values(QStringLiteral("c")), clNone);
  FID = StrToIntDef(Lines.Values(QStringLiteral("id")), 0);
  // Keeps later Add calls from reusing a stored id. With NextFreeID 3, reading id=7 moves it to 8,
  // while reading id=2 leaves it at 3.
  if (FOwner && FID >= FOwner->NextFreeID())
    FOwner->SetNextFreeID(FID + 1);
}

TRaumbuchGruppierungItem &TRaumbuchGruppierung::Items(int AIndex) const
{
  // An index outside 0 .. Count-1 throws EListError carrying that index.
  if (AIndex < 0 || AIndex >= Count())
    throw EListError(AIndex);
  return *FItems[size_t(AIndex)];
}

TRaumbuchGruppierungItem &TRaumbuchGruppierung::Add()
{
  FItems.push_back(std::make_unique<TRaumbuchGruppierungItem>(this));
  TRaumbuchGruppierungItem &Item = *FItems.back();
  // Post-increment: the entry gets the current counter and the counter moves on, so consecutive
  // Add calls give 1, 2, 3 from a fresh grouping.
  Item.SetID(FNextFreeID++);
  return Item;
}

void TRaumbuchGruppierung::Delete(int AIndex)
{
  if (AIndex < 0 || AIndex >= Count())
    throw EListError(AIndex);
  // Erasing destroys the entry, so any reference taken earlier from Items or Add for it must no
  // longer be used. NextFreeID is not lowered, so the id is not handed out again.
  FItems.erase(FItems.begin() + AIndex);
}

TRaumbuchGruppierungItem *TRaumbuchGruppierung::FindItem(int AID) const
{
  for (const auto &Item : FItems)
    if (Item->ID() == AID)
      return Item.get();
  return nullptr;
}

int TRaumbuchGruppierung::IndexOf(const TRaumbuchGruppierungItem *AItem) const
{
  for (int i = 0; i < Count(); ++i)
    if (FItems[size_t(i)].get() == AItem)
      return i;
  return -1;
}

QString TRaumbuchGruppierung::CommaText() const
{
  TStringList Lines;
  Lines.Add(Line("n", FName));
  Lines.Add(Line("f", QString::number(FNextFreeID)));
  for (const auto &Item : FItems)
    Lines.Add(QString::number(Item->ID()) + QLatin1Char('=') + Item->CommaText());
  return Lines.CommaText();
}

void TRaumbuchGruppierung::SetCommaText(const QString &AValue)
{
  // Clearing first makes loading replace the entries instead of adding to them.
  Clear();
  TStringList Lines;
  Lines.SetCommaText(AValue);
  FName = Lines.Values(QStringLiteral("n"));
  // The f value is read before any entry, so entry ids can still raise it. For example, with f=3
  // and entries 1 and 5: Add gives 3 (counter 4), and id 1 leaves the counter at 4; Add then gives
  // 4 (counter 5), and id 5 moves it to 6.
  FNextFreeID = StrToIntDef(Lines.Values(QStringLiteral("f")), 1);
  for (int i = 0; i < Lines.Count(); ++i) {
    int Dummy;
    // The n and f lines fail the integer test and are skipped here; Dummy only receives the parsed
    // value.
    if (!TryStrToInt(Lines.Names(i), Dummy))
      continue;
    Add().SetCommaText(Lines.ValueFromIndex(i));
  }
}

void TRaumbuchGruppierung::LoadFromGroups(const TStringList &AGroups, int ANumber)
{
  // Reads the line named by the grouping number and replaces this grouping's name, counter and
  // entries with its content.
  SetCommaText(AGroups.Values(QString::number(ANumber)));
}

void TRaumbuchGruppierung::SaveToGroups(TStringList &AGroups, int ANumber) const
{
  // Stores this grouping's text under its number in the option's lines, leaving the other
  // groupings' lines as they are.
  AGroups.SetValues(QString::number(ANumber), CommaText());
}
