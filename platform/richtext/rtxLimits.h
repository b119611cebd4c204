#pragma once
// What one rich-text document may hold. Both readers (the stored form and
// RTF) count what they are about to build and refuse a document above any
// cap before building it, so a few hundred bytes that declare a million
// table cells or nest a million groups cannot fill the memory. The caps lie
// far above real documents: the 300-page quote of the richdoc bench has
// about 3,700 paragraphs, 1,350 table cells and 12,000 runs; the documents
// the program ships hold a few dozen of each.
//
//   TRichTextBudget Budget;
//   if (!Budget.AddCells(Rows * Cols)) return Refuse(Budget.Detail());
#include <QString>
#include <QtGlobal>

struct TRichTextLimits
{
  // Stored documents of every kind are read up to this size.
  static constexpr qint64 MaxBytes = qint64(64) << 20;
  // RTF made from a stored document carries its pictures as hexadecimal
  // text, 1.5 times their Base64 in the stored form.
  static constexpr qint64 MaxRTFBytes = 2 * MaxBytes;
  // Paragraphs, the first one of every table cell and the one after every
  // table included: about 70 times the bench's quote.
  static constexpr qint64 MaxBlocks = 250'000;
  // Cells of all tables together, counted as rows x columns as declared
  // (a table holds every cell of its grid, merged or not).
  static constexpr qint64 MaxCells = 100'000;
  // Runs, fields, pictures and line breaks together: 20 times the bench's
  // quote. Reading one costs about 100 bytes, so a refused document stays
  // small until it is refused.
  static constexpr qint64 MaxRuns = 250'000;
  // Tables inside table cells; quotes use one level, rarely two.
  static constexpr int MaxNesting = 16;
  // Elements inside one another in the stored form: the body, three per
  // table level, a paragraph and a run need far fewer.
  static constexpr int MaxElementDepth = 64;
  // RTF groups inside one another; our writer nests three, word
  // processors a few dozen.
  static constexpr int MaxGroupDepth = 1'000;
  // Styles of each kind; RTF fonts and colours each.
  static constexpr int MaxStyles = 4'096;
  // Items of one list (HTML): Qt numbers a list's items one by one against
  // all the others, so a list of 20,000 items takes half a minute to
  // build; 2,000 take a few hundredths of a second.
  static constexpr int MaxListItems = 2'000;
  // Style elements of one HTML document together. Their rules are taken
  // apart here and never reach Qt, which matches every rule against every
  // element; Qt's own documents carry one rule, a word processor's export a
  // few hundred in some ten kilobytes.
  static constexpr qint64 MaxStyleSheetBytes = qint64(256) << 10;
  static constexpr int MaxStyleRules = 2'000;
  static constexpr int MaxStyleSelectors = 8'000;

  // What a refused document tells the user; the detail goes to the debug
  // channel.
  static QString RefusedText() { return QStringLiteral("Das Dokument ist zu gross oder beschädigt."); }
};

// Counts what a reader builds; an Add that passes a cap returns false and
// keeps the reason in Detail (German, for the debug channel).
class TRichTextBudget
{
public:
  bool AddBlocks(qint64 ACount) { return Add(FBlocks, ACount, TRichTextLimits::MaxBlocks, "Absätze"); }
  bool AddCells(qint64 ACount)
  {
    return Add(FCells, ACount, TRichTextLimits::MaxCells, "Tabellenzellen") && AddBlocks(ACount);
  }
  bool AddRuns(qint64 ACount) { return Add(FRuns, ACount, TRichTextLimits::MaxRuns, "Textabschnitte"); }
  // ACount items of a table (styles, fonts, colours) that may hold MaxStyles.
  bool CheckStyles(qint64 ACount, const char *AWhat) { return Check(ACount, TRichTextLimits::MaxStyles, AWhat); }
  bool CheckDepth(qint64 ADepth, qint64 AMax, const char *AWhat) { return Check(ADepth, AMax, AWhat); }
  bool CheckListItems(qint64 ACount) { return Check(ACount, TRichTextLimits::MaxListItems, "Einträge in einer Liste"); }

  bool Exceeded() const { return !FDetail.isEmpty(); }
  const QString &Detail() const { return FDetail; }

private:
  bool Add(qint64 &ACount, qint64 AAdd, qint64 AMax, const char *AWhat)
  {
    // Declared sizes may be anything: no sum may overflow.
    ACount = AAdd < 0 || AAdd > AMax ? AMax + 1 : ACount + AAdd;
    return Check(ACount, AMax, AWhat);
  }
  bool Check(qint64 ACount, qint64 AMax, const char *AWhat)
  {
    if (ACount <= AMax)
      return !Exceeded();
    if (!Exceeded())
      FDetail = QStringLiteral("Das Dokument hat mehr als %1 %2.").arg(AMax).arg(QString::fromUtf8(AWhat));
    return false;
  }

  qint64 FBlocks = 0;
  qint64 FCells = 0;
  qint64 FRuns = 0;
  QString FDetail;
};
