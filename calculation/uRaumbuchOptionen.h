#pragma once
// The rules of the contract page "Raumbuch" that need no window: how many of
// a run of name fields show (floor types: 5, dispo groups: 3) and which of
// their more/fewer buttons, and what the page stores for a field and for
// the operating weeks.
//
//   TFeldReihe Belag(5, TFeldReihe::CountOf({"Teppich", "Parkett", "", "", ""}));   // N = 2
//   Belag.FieldVisible(2);       // true
//   Belag.MoreVisible(2);        // true: field 2 offers one field more
//   Belag.More();                // N = 3
#include <QString>
#include <QStringList>

// A run of M fields of which the first N show. Each field has two buttons:
// 0 adds a field, 1 removes one.
class TFeldReihe
{
public:
  TFeldReihe(int AMax, int ACount) : FMax(AMax), FCount(qBound(0, ACount, AMax)) {}

  int Max() const { return FMax; }
  // N: how many fields show (0 .. M).
  int Count() const { return FCount; }
  void SetCount(int AValue) { FCount = qBound(0, AValue, FMax); }

  // Field k (1-based) shows when k <= N; with N = 0 none shows.
  bool FieldVisible(int AField) const { return AField >= 1 && AField <= FCount; }
  // Button 0 (one more): on field 1 while N <= 1, on field k (1 < k < M)
  // when N = k; never on field M.
  bool MoreVisible(int AField) const;
  // Button 1 (one fewer): on field k >= 2 when N = k; never on field 1.
  bool FewerVisible(int AField) const { return AField >= 2 && AField <= FMax && AField == FCount; }
  // One more field, at most M; one fewer, at least 1.
  void More() { FCount = qMin(FCount + 1, FMax); }
  void Fewer() { FCount = qMax(FCount - 1, 1); }

  // The number of the highest non-empty text (0 when all are empty).
  static int CountOf(const QStringList &ATexts);

private:
  int FMax;
  int FCount;
};

// What a name field of the run stores: its text when it shows, "-" when it
// shows but is empty, nothing when it is hidden.
QString RaumbuchFeldWert(const QString &AText, bool AVisible);

// The operating weeks stored for the page: 0 when "Aktiv" is off; else the
// number typed, 52 when it is no number or below 1 (a negative count would
// turn every amount negative).
int BetriebswochenWert(bool AAktiv, const QString &AText);
