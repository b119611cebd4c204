// Room-book sized load, locate and edit on the in-memory table, then
// deleting the records that a filter shows.
// Prints: rows=... load_s=... locate_s=... edit_s=... filtered_delete_s=... peak_mb=...
#include "platform/data/dataBCMemData.h"

#include <QElapsedTimer>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

int main(int argc, char **argv)
{
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int columns = 90;
  // A room book's mix: key, texts, counts, flags, dates, money, and mostly
  // areas and minutes.
  TBCMemData t;
  t.AddField(QStringLiteral("treeID"), ftInteger);
  for (int c = 1; c < columns; ++c) {
    const QString n = QStringLiteral("c%1").arg(c);
    if (c <= 5)
      t.AddField(n, ftString, 60);
    else if (c <= 15)
      t.AddField(n, ftInteger);
    else if (c <= 19)
      t.AddField(n, ftBoolean);
    else if (c <= 24)
      t.AddField(n, ftDateTime);
    else if (c <= 29)
      t.AddField(n, ftCurrency);
    else
      t.AddField(n, ftFloat);
  }
  t.Open();
  t.Reserve(rows);
  std::vector<TField *> f;
  for (int c = 0; c < columns; ++c)
    f.push_back(&t.Fields(c));

  // The room texts come as a query hands them over: each cell its own text,
  // made before the table takes it. Making them is the producer's work, not
  // the table's, so it happens before the timer.
  std::vector<QString> texts;
  texts.reserve(size_t(rows) * 5);
  for (int r = 0; r < rows; ++r)
    for (int c = 1; c <= 5; ++c)
      texts.push_back(QStringLiteral("Raum %1/%2").arg(r).arg(c));

  QElapsedTimer timer;
  timer.start();
  t.DisableControls();
  for (int r = 0; r < rows; ++r) {
    t.Append();
    f[0]->SetAsInteger(r + 1);
    for (int c = 1; c < columns; ++c) {
      if (c <= 5)
        f[size_t(c)]->SetAsString(texts[size_t(r) * 5 + size_t(c - 1)]);
      else if (c <= 15)
        f[size_t(c)]->SetAsInteger(r + c);
      else if (c <= 19)
        f[size_t(c)]->SetAsBoolean((r + c) % 2 == 0);
      else if (c <= 24)
        f[size_t(c)]->SetAsDateTime(45000.0 + r % 365);
      else if (c <= 29)
        f[size_t(c)]->SetAsCurrency(Currency::FromScaled(qint64(r) * 125));
      else
        f[size_t(c)]->SetAsFloat(r * 0.5 + c);
    }
    t.Post();
  }
  const double load = timer.nsecsElapsed() / 1e9;
  // The table holds its own references now.
  std::vector<QString>().swap(texts);

  timer.restart();
  int found = 0;
  for (int r = 0; r < rows; ++r) {
    // Spread the keys so the cursor jumps around the table.
    const int key = int((qint64(r) * 7919) % rows) + 1;
    if (t.Locate(QStringLiteral("treeID"), key))
      ++found;
  }
  const double locate = timer.nsecsElapsed() / 1e9;

  timer.restart();
  TField &area = t.FieldByName(QStringLiteral("c40"));
  TField &text = t.FieldByName(QStringLiteral("c2"));
  for (t.First(); !t.Eof(); t.Next()) {
    t.Edit();
    area.SetAsFloat(area.AsFloat() * 1.1);
    text.SetAsString(QStringLiteral("geändert"));
    t.Post();
  }
  t.EnableControls();
  const double edit = timer.nsecsElapsed() / 1e9;

  // Every other record passes, so the visible ones are spread over the
  // whole table.
  timer.restart();
  t.SetFilter(QStringLiteral("c16 = TRUE"));
  t.SetFiltered(true);
  const int visible = t.RecordCount();
  t.DeleteAllRecords();
  const double filteredDelete = timer.nsecsElapsed() / 1e9;
  t.SetFiltered(false);

  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  if (found != rows) {
    std::fprintf(stderr, "located %d of %d keys\n", found, rows);
    return 1;
  }
  if (visible != (rows + 1) / 2 || t.RecordCount() != rows - visible) {
    std::fprintf(stderr, "filtered delete left %d of %d records\n", t.RecordCount(), rows);
    return 1;
  }
  std::printf("rows=%d load_s=%.3f locate_s=%.3f edit_s=%.3f filtered_delete_s=%.3f peak_mb=%.1f\n", rows, load, locate,
              edit, filteredDelete, ru.ru_maxrss / 1024.0);
  return 0;
}
