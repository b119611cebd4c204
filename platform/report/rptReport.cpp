/*
 * Prepares a report from its template and hands out the finished pages. LoadFromXML reads the
 * template and makes one dataset per definition; preparation then lays out each template page band
 * by band. TLayout walks one template page: the title, then each data section row by row with its
 * group headers and footers, and the summary, while PrintOneBand measures stretched memos and
 * splits rich text over pages. Layout runs in steps: BeginLayout resets and begins the first page,
 * LayoutPages goes on until enough pages are finished, and each finished page passes through
 * StorePage into the page store. GetVariable evaluates variables on demand and, while a layout
 * runs, keeps each value for the current band.
 */
#include "rptReport.h"

#include "rptPageStore.h"

#include "platform/data/dataMemTable.h"
#include "platform/richtext/rtxDocument.h"
#include "platform/richtext/rtxRTFReader.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QSet>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <new>

static_assert(std::is_nothrow_move_constructible_v<TReportItem>, "pages grow by moving their items");

namespace {

TReportDatasetFactory &Factory()
{
  static TReportDatasetFactory f;
  return f;
}

// Text is measured and rich text laid out at 96 dpi, the unit of templates.
QPaintDevice *MeasureDevice()
{
  // 3780 dots per metre is 96 dpi rounded; the image is made once and kept for the rest of the
  // process.
  static QImage *img = [] {
    auto *i = new QImage(4, 4, QImage::Format_ARGB32);
    i->setDotsPerMeterX(3780);
    i->setDotsPerMeterY(3780);
    return i;
  }();
  return img;
}

const double kMemoPadding = 2; // inner margin of memo text, pixels

TReportValue FieldValue(const TField &F)
{
  // A null field is Null whatever its type.
  if (F.IsNull())
    return TReportValue::Null();
  switch (F.DataType()) {
  case ftShortint:
  case ftByte:
  case ftSmallint:
  case ftWord:
  case ftInteger:
  case ftAutoInc:
  case ftLargeint:
    return TReportValue::Integer(F.AsLargeInt());
  case ftBoolean:
    return TReportValue::Bool(F.AsBoolean());
  case ftFloat:
  case ftExtended:
  case ftCurrency:
  case ftBCD:
    // An amount keeps its four places for its format and for sums.
    if (F.IsAmount() && std::fabs(F.AsFloat()) < 9.0e14)
      return TReportValue::FromCurrency(F.AsCurrency());
    return TReportValue::Float(F.AsFloat());
  case ftDate:
  case ftTime:
  case ftDateTime:
  case ftTimeStamp:
    return TReportValue::Date(F.AsDateTime());
  default: {
    // Engines without column types (SQLite expressions) hand out numbers as variants.
    const QVariant v = F.Value();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
      return TReportValue::Integer(v.toLongLong());
    case QMetaType::Double:
      return TReportValue::Float(v.toDouble());
    default:
      return TReportValue::String(F.AsString());
    }
  }
  }
}

} // namespace

QString ReportOutOfMemoryText()
{
  return QStringLiteral("Der Arbeitsspeicher reicht für diesen Bericht nicht aus.");
}

QString ReportTotalPagesMarker()
{
  // Text that stands for the total page count while pages are still being laid out; the page store
  // replaces it when a page is read with a known total.
  return QStringLiteral("\xE000TotalPages\xE000");
}

void SetReportDatasetFactory(TReportDatasetFactory AFactory)
{
  Factory() = std::move(AFactory);
}

// --- TReportDataset -----------------------------------------------------------

TReportDataset::TReportDataset(TReport &AOwner, const TReportDatasetDef &ADef)
    : FDef(ADef), FOwner(AOwner), FPlaceholder(std::make_unique<TMemTable>())
{
  // The table handed out by DataSet(): open, under the dataset's name, with one integer column.
  FPlaceholder->Name = ADef.Name;
  FPlaceholder->AddField(QStringLiteral("tempid"), ftInteger);
  FPlaceholder->Open();
}

TReportDataset::~TReportDataset() = default;

void TReportDataset::SetSQL(const QString &ASQL)
{
  FDef.SQL = ASQL;
  // Changing the SQL reloads the data at once.
  RefreshData();
}

TDataSet *TReportDataset::DataSet() const
{
  return FPlaceholder.get();
}

// --- TReport ------------------------------------------------------------------

TReport::TReport() : FStore(std::make_unique<TReportPageStore>()) {}

void TReport::Clear()
{
  FLayout.reset();
  FLayoutActive = false;
  FDatasets.clear();
  FStore->Clear();
  FOpenPage = TReportPreparedPage();
  FPageIsOpen = false;
  FTemplate = TReportTemplate();
  FVariableCache.clear();
}

void TReport::LoadFromXML(const QByteArray &AXML, const TReportParentLoader &ALoader)
{
  // Loading starts from an empty report, so the datasets, pages and cached variables of an earlier
  // template are dropped.
  Clear();
  FTemplate.LoadFromXML(AXML, ALoader);
  for (const TReportDatasetDef &d : FTemplate.Datasets) {
    std::unique_ptr<TReportDataset> ds;
    // A registered factory may make the dataset for a definition; with no factory, or a null
    // result, the plain TReportDataset is used.
    if (Factory())
      ds = Factory()(*this, d);
    if (!ds)
      ds = std::make_unique<TReportDataset>(*this, d);
    FDatasets.push_back(std::move(ds));
  }
  // Nothing runs here: a template read from a store or a file touches no
  // data until the report is prepared.
}

TReportDataset *TReport::FindDataset(const QString &AName) const
{
  // Names are compared without case; the first dataset of a name wins.
  for (const auto &d : FDatasets)
    if (d->Name().compare(AName, Qt::CaseInsensitive) == 0)
      return d.get();
  return nullptr;
}

bool TReport::SetRichText(const QString &AObjectName, const QByteArray &ARTF)
{
  TReportObject *o = FTemplate.FindObject(AObjectName);
  // Only rich-text objects take the data, and only when it reads as RTF; the text is kept and read
  // when the object is laid out.
  if (!o || o->Kind != okRichText || !TbfwRTFReader::IsRTF(ARTF))
    return false;
  o->RichText = ARTF;
  return true;
}

bool TReport::GetVariable(const QString &AName, TReportValue &AValue)
{
  // Names match without case; the built-in counters come first, then extra variables such as a
  // tree depth, then the template's variables.
  const QString n = AName.toLower();
  if (n == QLatin1String("page#")) {
    AValue = TReportValue::Integer(FPageNo);
    return true;
  }
  if (n == QLatin1String("totalpages#")) {
    // The total is not known while pages are laid out, so the marker goes into the text and is
    // replaced when the page is read.
    AValue = TReportValue::String(ReportTotalPagesMarker());
    return true;
  }
  if (n == QLatin1String("line#")) {
    AValue = TReportValue::Integer(FLineNo);
    return true;
  }
  auto extra = FExtraVariables.constFind(n);
  if (extra != FExtraVariables.constEnd()) {
    AValue = *extra;
    return true;
  }
  const TReportVariable *v = FTemplate.FindVariable(AName);
  // A template variable whose name contains a space is not resolved.
  if (!v || AName.contains(QLatin1Char(' ')))
    return false;
  // Parsed once per value: preparation may still change the value.
  auto it = FVariableCache.constFind(n);
  std::shared_ptr<TReportExpression> expr;
  // The cache holds the source text with its parsed expression and parses again only when the text
  // differs, so a variable changed during preparation gets its new value.
  if (it == FVariableCache.constEnd() || it->first != v->Value) {
    expr = std::make_shared<TReportExpression>();
    QString err;
    if (!v->Value.trimmed().isEmpty() && !expr->Parse(v->Value, &err))
      throw EReportExpression(QStringLiteral("Variable „%1“: %2").arg(AName, err));
    FVariableCache.insert(n, {v->Value, expr});
  } else {
    expr = it->second;
  }
  // During layout a value computed once is reused until the layout clears these values, which it
  // does at each band and row.
  if (FLayoutRunning) {
    auto known = FVariableValues.constFind(n);
    if (known != FVariableValues.constEnd()) {
      AValue = *known;
      return true;
    }
  }
  // Names under evaluation form a chain: a uses b, b uses a, and the second a is found in the list
  // and throws instead of recursing without end.
  if (FEvaluating.contains(n))
    throw EReportExpression(QStringLiteral("Die Variable „%1“ verweist auf sich selbst").arg(AName));
  FEvaluating.append(n);
  // The name is popped both on success and on any exception, so a failed evaluation leaves no
  // variable marked as in progress.
  try {
    // An empty expression gives an empty string.
    AValue = expr->IsEmpty() ? TReportValue::String(QString()) : expr->Evaluate(*this);
  } catch (...) {
    FEvaluating.removeLast();
    throw;
  }
  FEvaluating.removeLast();
  if (FLayoutRunning)
    FVariableValues.insert(n, AValue);
  return true;
}

bool TReport::GetField(const QString &ADataSet, const QString &AField, TReportValue &AValue)
{
  // False only for an unknown dataset or field; a known field of a dataset with no current row
  // gives Null.
  TReportDataset *ds = FindDataset(ADataSet);
  if (!ds)
    return false;
  TDataSet *d = ds->DataSet();
  TField *f = d->FindField(AField);
  if (!f)
    return false;
  AValue = (d->IsEmpty() || (d->Eof() && d->Bof())) ? TReportValue::Null() : FieldValue(*f);
  return true;
}

// --- Layout -------------------------------------------------------------------

class TReport::TLayout
{
public:
  TLayout(TReport &AReport, TReportPage &APage) : R(AReport), P(APage) {}
  // Destruction closes a running section, so the dataset's controls are enabled again even when
  // layout stops on an exception.
  ~TLayout() { CloseSection(); }

  // The page's bands from the title to the summary, in steps: Begin places
  // the title, each Step one row (or the summary at the end); false when
  // the page is done.
  void Begin();
  bool Step();

private:
  struct TCompiled
  {
    TReportMemoText Memo;
    TReportExpression Visible;
    TReportExpression Indent;
    // The object's look as an item, made once: every item of the object
    // shares its font, colours and picture.
    std::unique_ptr<TReportItem> Proto;
  };
  struct TSection
  {
    std::vector<TReportBand *> Headers; // outer first
    TReportBand *Data = nullptr;
    std::vector<TReportBand *> Footers; // matching Headers (index)
  };

  TReport &R;
  TReportPage &P;
  double FPageW = 0, FPageH = 0, FLeft = 0, FTop = 0, FBottomLimit = 0;
  double FY = 0;
  bool FPageOpen = false;
  bool FAtPageTop = true;
  bool FInNewPage = false;
  // Each band's child, found once (the template has refused circles).
  std::map<const TReportBand *, TReportBand *> FChild;
  TReportBand *ChildOf(const TReportBand *B) const
  {
    const auto it = FChild.find(B);
    return it == FChild.end() ? nullptr : it->second;
  }
  int FBandInstance = 0;
  // Parsed expressions and prototypes keyed by the address of their object or band, so each is
  // made once per template page.
  std::map<const void *, std::unique_ptr<TCompiled>> FCompiled;
  std::map<const void *, std::shared_ptr<QTextDocument>> FRichDocs;
  // The page footer's aggregates, reset after the footer of each page.
  std::vector<TReportAggregate *> FPageFooterAggs;
  // Aggregates by data band name (lower case; empty: every data band).
  std::vector<std::pair<QString, TReportAggregate *>> FAggregates;
  // The aggregates of each band, reset after a group footer prints.
  std::map<TReportBand *, std::vector<TReportAggregate *>> FBandAggs;

  TCompiled &Compiled(const TReportObject &O);
  TCompiled &CompiledBand(const TReportBand &B);
  bool IsVisible(const QString &AExpr, TReportExpression &AParsed);
  void CollectAggregates(TReportBand &B);
  TReportBand *Band(TReportBandKind AKind) { return P.FirstBand(AKind); }

  void StartPage();
  void EndPage();
  void NewPage();
  // Measures and places a band, then its child and the child's child;
  // false when the band itself was hidden.
  bool PrintBand(TReportBand *B);
  bool PrintOneBand(TReportBand *B);
  void PlaceFixed(TReportBand *B, double AY); // page header, footer, overlay
  // The section being walked: its rows in print order and where it stands.
  struct TSectionRun
  {
    TDataSet *D = nullptr;
    // Order, Depth and Keys run in parallel: entry i of each belongs to the i-th row printed.
    std::vector<TBookmark> Order;
    std::vector<int> Depth;
    std::vector<std::vector<QString>> Keys;
    // Aggregates fed by every row of this section.
    std::vector<TReportAggregate *> Mine;
    QString DepthVar;
    // Index into Order of the next row to print.
    size_t Row = 0;
  };
  std::vector<TSection> FSections;
  size_t FSection = 0;
  std::unique_ptr<TSectionRun> FRun;
  // Set once the summary has been placed and the last page ended; Step returns false from then on.
  bool FDone = false;
  bool OpenSection(TSection &S);
  void PrintRow(TSection &S);
  void CloseSection();
  std::vector<TBookmark> RowOrder(TReportBand &B, TDataSet &D, std::vector<int> &ADepth);

  TReportItem MakeItem(const TReportBand &B, const TReportObject &O, double AY);
  TReportItem MakeProto(const TReportBand &B, const TReportObject &O);
  QFont FontOf(const TReportLook &L) const;
  TReportLook LookOf(const TReportObject &O) const;
  std::shared_ptr<QTextDocument> RichDoc(const TReportObject &O);
};

TReport::TLayout::TCompiled &TReport::TLayout::Compiled(const TReportObject &O)
{
  // The entry is made empty on the first lookup and filled once; a parse error is added to the
  // report's errors and layout goes on.
  auto &c = FCompiled[&O];
  if (!c) {
    c = std::make_unique<TCompiled>();
    QString err;
    if (O.Kind == okMemo && !c->Memo.Parse(O.Text, &err)) {
      R.FErrors.append(QStringLiteral("%1: %2").arg(O.Name, err));
    }
    if (!O.VisibleExpr.trimmed().isEmpty() && !c->Visible.Parse(O.VisibleExpr, &err))
      R.FErrors.append(QStringLiteral("%1: %2").arg(O.Name, err));
    if (!O.IndentExpr.trimmed().isEmpty() && !c->Indent.Parse(O.IndentExpr, &err))
      R.FErrors.append(QStringLiteral("%1: %2").arg(O.Name, err));
  }
  return *c;
}

TReport::TLayout::TCompiled &TReport::TLayout::CompiledBand(const TReportBand &B)
{
  auto &c = FCompiled[&B];
  if (!c) {
    c = std::make_unique<TCompiled>();
    QString err;
    if (!B.VisibleExpr.trimmed().isEmpty() && !c->Visible.Parse(B.VisibleExpr, &err))
      R.FErrors.append(QStringLiteral("%1: %2").arg(B.Name, err));
    if (B.Kind == bkGroupHeader) {
      // The condition is an expression, with or without brackets.
      const QString t = B.Condition.trimmed();
      // A condition such as Customer is parsed as [Customer]; the text it evaluates to is the
      // group's key.
      if (!c->Memo.Parse(t.startsWith(QLatin1Char('[')) ? t : QLatin1Char('[') + t + QLatin1Char(']'), &err))
        R.FErrors.append(QStringLiteral("%1: %2").arg(B.Name, err));
    }
  }
  return *c;
}

bool TReport::TLayout::IsVisible(const QString &AExpr, TReportExpression &AParsed)
{
  // An empty expression shows the band or object; an evaluation error is recorded and shows it
  // too.
  if (AExpr.trimmed().isEmpty() || AParsed.IsEmpty())
    return true;
  try {
    return AParsed.Evaluate(R).AsBoolean();
  } catch (const EReportExpression &e) {
    R.FErrors.append(e.Message());
    return true;
  }
}

void TReport::TLayout::CollectAggregates(TReportBand &B)
{
  std::vector<TReportAggregate *> list;
  // Only memos carry aggregates, found in the expressions of their parsed parts.
  for (TReportObject &o : B.Objects) {
    if (o.Kind != okMemo)
      continue;
    for (const auto &part : Compiled(o).Memo.Parts())
      if (part.Expression)
        for (TReportAggregate *a : part.Expression->Aggregates()) {
          list.push_back(a);
          FAggregates.emplace_back(a->BandName.toLower(), a);
        }
  }
  // Kept per band, so a group footer's aggregates can be reset after it prints; the page footer's
  // list is also reset at each page end.
  FBandAggs[&B] = list;
  if (B.Kind == bkPageFooter)
    FPageFooterAggs = list;
}

QFont TReport::TLayout::FontOf(const TReportLook &L) const
{
  // Parts the look leaves unset default to Arial, 10 pt, not bold, italic or underlined.
  QFont f(L.FontName.value_or(QStringLiteral("Arial")));
  f.setPointSizeF(L.FontSize.value_or(10));
  f.setBold(L.Bold.value_or(false));
  f.setItalic(L.Italic.value_or(false));
  f.setUnderline(L.Underline.value_or(false));
  return f;
}

TReportLook TReport::TLayout::LookOf(const TReportObject &O) const
{
  TReportLook l = O.Look;
  // The object's named style, when the style sheet has it, is merged into its own look.
  if (!O.Style.isEmpty())
    if (const TReportStyle *s = R.FStyleSheet.Find(O.Style))
      l.Inherit(s->Look);
  return l;
}

std::shared_ptr<QTextDocument> TReport::TLayout::RichDoc(const TReportObject &O)
{
  // One document per object for the whole template page: laid out at 96 dpi with the memo padding
  // as margin and wrapped at the object's width; an RTF read error is recorded.
  auto &doc = FRichDocs[&O];
  if (!doc) {
    doc = std::make_shared<TRichTextDocument>();
    doc->documentLayout()->setPaintDevice(MeasureDevice());
    doc->setDocumentMargin(kMemoPadding);
    if (!O.RichText.isEmpty()) {
      TbfwRTFReader reader;
      if (!reader.Read(O.RichText, *doc))
        R.FErrors.append(QStringLiteral("%1: %2").arg(O.Name, reader.LastError()));
    }
    doc->setTextWidth(O.Width);
  }
  return doc;
}

TReportItem TReport::TLayout::MakeItem(const TReportBand &B, const TReportObject &O, double AY)
{
  TCompiled &c = Compiled(O);
  // The prototype holds what is the same in every print of the object; each item copies it and
  // gets its own rectangle and band instance.
  if (!c.Proto)
    c.Proto = std::make_unique<TReportItem>(MakeProto(B, O));
  TReportItem it = *c.Proto;
  // Example: an object at Left 10 on a page with a 20-pixel left margin starts at x 30.
  it.Rect = QRectF(FLeft + O.Left, AY + O.Top, O.Width, O.Height);
  it.BandInstance = FBandInstance;
  return it;
}

TReportItem TReport::TLayout::MakeProto(const TReportBand &B, const TReportObject &O)
{
  TReportItem it;
  it.Kind = O.Kind;
  it.BandKind = B.Kind;
  it.ObjectName = O.Name;
  const TReportLook L = LookOf(O);
  it.Font = FontOf(L);
  it.Color = L.Color.value_or(QColor(Qt::black));
  it.Fill = L.Fill.value_or(QColor(Qt::transparent));
  it.FrameColor = L.FrameColor.value_or(QColor(Qt::black));
  it.Frame = L.Frame.value_or(0);
  it.FrameWidth = L.FrameWidth.value_or(1);
  it.Alignment = O.HAlign | O.VAlign;
  it.WordWrap = O.WordWrap;
  it.Format = O.DisplayFormat;
  it.Shape = O.Shape.isEmpty() ? QStringLiteral("rect") : O.Shape;
  it.LineWidth = O.LineWidth;
  if (O.Kind == okPicture) {
    it.Picture = O.Picture;
    it.Center = O.Center;
    it.KeepAspect = O.KeepAspect;
    it.StretchPicture = O.StretchPicture;
  }
  return it;
}

void TReport::TLayout::PlaceFixed(TReportBand *B, double AY)
{
  // Kept values belong to one band: a fixed band may follow a page change, where Page# differs.
  R.FVariableValues.clear(); // another band, maybe another page
  if (!B || !IsVisible(B->VisibleExpr, CompiledBand(*B).Visible))
    return;
  // Items from one print of a band share its instance number.
  ++FBandInstance;
  auto &items = R.FOpenPage.Items;
  for (const TReportObject &O : B->Objects) {
    TCompiled &c = Compiled(O);
    if (!O.Visible || !IsVisible(O.VisibleExpr, c.Visible))
      continue;
    TReportItem it = MakeItem(*B, O, AY);
    if (O.Kind == okMemo) {
      try {
        TReportValue single;
        it.Text = c.Memo.Evaluate(R, O.DisplayFormat, &single);
        if (c.Memo.SingleExpression())
          it.Value = single;
      } catch (const EReportExpression &e) {
        R.FErrors.append(QStringLiteral("%1: %2").arg(O.Name, e.Message()));
      }
      // Marks memos whose text needs the page total when the page is read.
      it.NeedsTotalPages = it.Text.contains(ReportTotalPagesMarker());
    } else if (O.Kind == okRichText) {
      it.Rich = RichDoc(O);
    }
    items.push_back(std::move(it));
  }
}

void TReport::TLayout::StartPage()
{
  TReportPreparedPage pg;
  pg.WidthMM = P.PageWidthMM();
  pg.HeightMM = P.PageHeightMM();
  pg.Landscape = P.Landscape;
  pg.Width = FPageW;
  pg.Height = FPageH;
  // The previous page, if one is open, is stored before the new one takes its place.
  R.StorePage();
  R.FOpenPage = std::move(pg);
  R.FPageIsOpen = true;
  // Counting the page just opened makes page numbers start at 1.
  R.FPageNo = R.PageCount();
  FPageOpen = true;
  FY = FTop;
  if (TReportBand *h = Band(bkPageHeader)) {
    PlaceFixed(h, FY);
    FY += h->Height;
  }
  FAtPageTop = true;
}

void TReport::TLayout::EndPage()
{
  if (!FPageOpen)
    return;
  if (TReportBand *f = Band(bkPageFooter)) {
    // The footer sits just above the bottom margin, whatever the height of the body.
    PlaceFixed(f, FPageH - P.MarginBottom * kReportPixelsPerMM - f->Height);
    // Page footer totals restart on each page, after the footer has shown them.
    for (TReportAggregate *a : FPageFooterAggs)
      a->Reset();
  }
  if (TReportBand *o = Band(bkOverlay))
    PlaceFixed(o, FTop + o->Top);
  FPageOpen = false;
}

void TReport::TLayout::NewPage()
{
  // The column header (or its child) that does not fit on a new page would
  // start the next one, and so on without end: it overflows instead.
  if (FInNewPage)
    return;
  FInNewPage = true;
  try {
    EndPage();
    StartPage();
    if (TReportBand *c = Band(bkColumnHeader))
      PrintBand(c);
  } catch (...) {
    FInNewPage = false;
    throw;
  }
  FInNewPage = false;
  // After a new page the next band counts as first on the page.
  FAtPageTop = true;
}

bool TReport::TLayout::PrintBand(TReportBand *B)
{
  // A hidden band's children are not printed.
  if (!PrintOneBand(B))
    return false;
  // One after the other rather than each from the last: a long chain of
  // children must not nest as deep.
  for (TReportBand *c = ChildOf(B); c && PrintOneBand(c); c = ChildOf(c)) {
  }
  return true;
}

bool TReport::TLayout::PrintOneBand(TReportBand *B)
{
  R.FVariableValues.clear(); // another band or another row
  if (!B || !IsVisible(B->VisibleExpr, CompiledBand(*B).Visible))
    return false;
  // StartNewPage breaks only when something has been placed on the page, so a band that is already
  // first does not leave an empty page.
  if (B->StartNewPage && !FAtPageTop)
    NewPage();
  // Evaluate and measure first: a stretched memo makes the band taller.
  struct TPending
  {
    const TReportObject *O;
    TReportItem Item;
    double Height;
  };
  std::vector<TPending> pending;
  pending.reserve(B->Objects.size());
  double height = B->Height;
  const TReportObject *rich = nullptr;
  ++FBandInstance;
  for (const TReportObject &O : B->Objects) {
    TCompiled &c = Compiled(O);
    if (!O.Visible || !IsVisible(O.VisibleExpr, c.Visible))
      continue;
    TReportItem it = MakeItem(*B, O, 0);
    double h = O.Height;
    if (!c.Indent.IsEmpty()) {
      try {
        // The indent moves the left edge right, bounded to between 0 and the width less 10: with
        // Width 50 an indent of 70 becomes 40, and with Width 8 any indent becomes 0.
        const double dx = qBound(0.0, c.Indent.Evaluate(R).AsFloat(), qMax(0.0, O.Width - 10));
        it.Rect.setLeft(it.Rect.left() + dx);
      } catch (const EReportExpression &e) {
        R.FErrors.append(QStringLiteral("%1: %2").arg(O.Name, e.Message()));
      }
    }
    if (O.Kind == okMemo) {
      try {
        TReportValue single;
        it.Text = c.Memo.Evaluate(R, O.DisplayFormat, &single);
        if (const auto *s = c.Memo.SingleExpression()) {
          it.Value = single;
          // The single expression's own format replaces the object's display format.
          if (!s->FormatKind.isNull())
            it.Format = s->FormatKind + s->Format;
        }
      } catch (const EReportExpression &e) {
        R.FErrors.append(QStringLiteral("%1: %2").arg(O.Name, e.Message()));
      }
      it.NeedsTotalPages = it.Text.contains(ReportTotalPagesMarker());
      if (O.Stretch && !it.Text.isEmpty()) {
        const QFontMetricsF fm(it.Font, MeasureDevice());
        const QRectF br = fm.boundingRect(QRectF(0, 0, qMax(1.0, it.Rect.width() - 2 * kMemoPadding), 1e6),
                                          int(it.Alignment) | (O.WordWrap ? Qt::TextWordWrap : 0), it.Text);
        h = qMax(h, std::ceil(br.height() + 2 * kMemoPadding));
      }
    } else if (O.Kind == okRichText) {
      it.Rich = RichDoc(O);
      if (O.Stretch)
        h = qMax(h, it.Rich->size().height());
      // Only the band's last rich-text object is split over pages.
      rich = &O;
    }
    it.Rect.setHeight(h);
    // The band grows to its lowest object: an object at Top 10 stretched to 52 makes a 30-pixel
    // band 62 high.
    height = qMax(height, O.Top + h);
    pending.push_back(TPending{&O, std::move(it), h});
  }
  // A band that does not fit moves to a new page unless it is already first, where it overflows
  // instead; a band with rich text moves only when fewer than 20 pixels remain for that object's
  // start, since its text can be split.
  if (FY + height > FBottomLimit && !FAtPageTop && !rich)
    NewPage();
  else if (rich && FY + rich->Top + 20 > FBottomLimit && !FAtPageTop)
    NewPage();

  auto place = [&](TReportItem &it, double y) {
    // Items were measured at y 0, so placing adds the band's top.
    it.Rect.moveTop(it.Rect.top() + y);
    R.FOpenPage.Items.push_back(std::move(it));
  };

  // Rich text that fits is placed like every other object.
  if (!rich || FY + height <= FBottomLimit) {
    for (TPending &p : pending)
      place(p.Item, FY);
    FY += height;
  } else {
    // Rich text runs over pages: it breaks between lines, the rest of the
    // band's objects stay with its first part.
    TPending *rp = nullptr;
    for (TPending &p : pending)
      if (p.O == rich)
        rp = &p;
      else
        place(p.Item, FY);
    const auto doc = rp->Item.Rich;
    std::vector<double> breaks;
    // Line bottoms, in document coordinates, are the places where the text may be cut.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
      const QRectF br = doc->documentLayout()->blockBoundingRect(b);
      const QTextLayout *l = b.layout();
      for (int i = 0; l && i < l->lineCount(); ++i) {
        const QTextLine line = l->lineAt(i);
        breaks.push_back(br.top() + line.y() + line.height());
      }
    }
    std::sort(breaks.begin(), breaks.end());
    const double total = doc->size().height();
    double docTop = 0;
    double objTop = rich->Top;
    while (docTop < total - 0.5) {
      // Example: a document 1000 high with 600 pixels of room and line bottoms at 580 and 620 is
      // cut at 580; the next part starts at 580 on a new page.
      const double room = FBottomLimit - (FY + objTop);
      double cut = total;
      if (docTop + room < total) {
        cut = docTop;
        for (double b : breaks)
          if (b > docTop && b <= docTop + room)
            cut = b;
        // When no line ends within the room, the cut falls at the room, at least 10 pixels on, so
        // each pass moves forward.
        if (cut <= docTop + 0.5) // a line taller than the page: cut it
          cut = docTop + qMax(room, 10.0);
      }
      TReportItem part = rp->Item;
      part.RichTop = docTop;
      part.Rect = QRectF(part.Rect.left(), FY + objTop, part.Rect.width(), cut - docTop);
      R.FOpenPage.Items.push_back(std::move(part));
      FY += objTop + (cut - docTop);
      docTop = cut;
      // Later parts start at the body's top on each new page, without the object's offset.
      objTop = 0;
      if (docTop < total - 0.5)
        NewPage();
    }
  }
  // After any placed band the page is no longer fresh.
  FAtPageTop = false;
  return true;
}

// The rows as bookmarks, in print order: going to a bookmark costs the same
// wherever the row stands.
std::vector<TBookmark> TReport::TLayout::RowOrder(TReportBand &B, TDataSet &D, std::vector<int> &ADepth)
{
  std::vector<TBookmark> order;
  TField *key = B.TreeKeyField.isEmpty() ? nullptr : D.FindField(B.TreeKeyField);
  TField *parent = B.TreeParentField.isEmpty() ? nullptr : D.FindField(B.TreeParentField);
  // Without both tree fields the rows keep the dataset's order, all at depth 0.
  if (!key || !parent) {
    for (D.First(); !D.Eof(); D.Next())
      order.push_back(D.GetBookmark());
    ADepth.assign(order.size(), 0);
    return order;
  }
  TField *sort = B.TreeSortField.isEmpty() ? nullptr : D.FindField(B.TreeSortField);
  struct TRow
  {
    int Index;
    TBookmark Bookmark;
    double Sort;
    QString Key;
  };
  QHash<QString, std::vector<TRow>> children;
  QSet<QString> keys;
  std::vector<std::pair<QString, TRow>> all;
  int rec = 0;
  for (D.First(); !D.Eof(); D.Next()) {
    // Without a sort field a row sorts by its record number, keeping the dataset's order among
    // siblings.
    TRow r{rec, D.GetBookmark(), sort ? sort->AsFloat() : double(rec), key->AsString()};
    ++rec;
    keys.insert(r.Key);
    all.emplace_back(parent->IsNull() ? QString() : parent->AsString(), r);
  }
  std::vector<TRow> roots;
  for (auto &[p, r] : all) {
    // A row is a root when its parent is null or empty, names no row's key, or equals its own key.
    if (p.isEmpty() || !keys.contains(p) || p == r.Key)
      roots.push_back(r);
    else
      children[p].push_back(r);
  }
  // Equal sort values keep record order.
  auto bySort = [](const TRow &a, const TRow &b) { return a.Sort < b.Sort || (a.Sort == b.Sort && a.Index < b.Index); };
  std::sort(roots.begin(), roots.end(), bySort);
  for (auto it = children.begin(); it != children.end(); ++it)
    std::sort(it->begin(), it->end(), bySort);
  // Depth first without recursion; a cycle is never entered twice.
  std::vector<char> seen(size_t(rec), 0);
  std::vector<std::pair<TRow, int>> stack;
  // Roots, and children below, are pushed in reverse so the first in sort order comes off the
  // stack first: root A with children A1 and A2 gives A, A1, A2 at depths 0, 1, 1.
  for (auto it = roots.rbegin(); it != roots.rend(); ++it)
    stack.emplace_back(*it, 0);
  while (!stack.empty()) {
    auto [r, depth] = stack.back();
    stack.pop_back();
    if (seen[size_t(r.Index)])
      continue;
    seen[size_t(r.Index)] = 1;
    order.push_back(r.Bookmark);
    ADepth.push_back(depth);
    auto c = children.constFind(r.Key);
    if (c != children.constEnd())
      for (auto it = c->rbegin(); it != c->rend(); ++it)
        stack.emplace_back(*it, depth + 1);
  }
  return order;
}

bool TReport::TLayout::OpenSection(TSection &S)
{
  TReportBand *B = S.Data;
  TReportDataset *rds = R.FindDataset(B->DataSet);
  if (!rds) {
    // A missing dataset is an error; an inactive one is skipped without one.
    R.FErrors.append(QStringLiteral("%1: Datenquelle „%2“ fehlt").arg(B->Name, B->DataSet));
    return false;
  }
  TDataSet &D = *rds->DataSet();
  if (!D.Active())
    return false;
  auto run = std::make_unique<TSectionRun>();
  run->D = &D;
  run->Order = RowOrder(*B, D, run->Depth);
  run->DepthVar = B->TreeDepthVariable.toLower();
  const QString bandName = B->Name.toLower();
  // Aggregates named for no band take rows of every section, the others only those of their own
  // data band.
  for (auto &[name, agg] : FAggregates)
    if (name.isEmpty() || name == bandName)
      run->Mine.push_back(agg);
  FRun = std::move(run);
  // Group values of every row first, so a footer knows that its group ends
  // while the current row is still its group's last.
  const size_t groups = S.Headers.size();
  if (groups) {
    FRun->Keys.reserve(FRun->Order.size());
    for (size_t i = 0; i < FRun->Order.size(); ++i) {
      FRun->Row = i;
      R.FVariableValues.clear();
      // Each row is made current, with its depth and fresh variable values as in printing, before
      // its group keys are evaluated.
      D.GotoBookmark(FRun->Order[i]);
      if (!FRun->DepthVar.isEmpty())
        R.FExtraVariables.insert(FRun->DepthVar, TReportValue::Integer(FRun->Depth[i]));
      std::vector<QString> k(groups);
      for (size_t g = 0; g < groups; ++g) {
        try {
          k[g] = CompiledBand(*S.Headers[g]).Memo.Evaluate(R);
        } catch (const EReportExpression &e) {
          R.FErrors.append(QStringLiteral("%1: %2").arg(S.Headers[g]->Name, e.Message()));
        }
      }
      FRun->Keys.push_back(std::move(k));
    }
    FRun->Row = 0;
  }
  // The walk goes from row to row until the section ends, maybe over many
  // steps: the views of the report's own rows need not follow meanwhile.
  D.DisableControls();
  return true;
}

void TReport::TLayout::PrintRow(TSection &S)
{
  TSectionRun &run = *FRun;
  const size_t i = run.Row;
  const size_t groups = S.Headers.size();
  auto firstChanged = [&](size_t a, size_t b) {
    for (size_t g = 0; g < groups; ++g)
      if (run.Keys[a][g] != run.Keys[b][g])
        return g;
    return groups;
  };
  R.FVariableValues.clear();
  run.D->GotoBookmark(run.Order[i]);
  if (!run.DepthVar.isEmpty())
    R.FExtraVariables.insert(run.DepthVar, TReportValue::Integer(run.Depth[i]));
  // The first row opens every group; a later row reopens the groups from the outermost one whose
  // key changed inward: from (DE, Berlin) to (DE, Munich) only the city header prints again.
  const size_t open = i == 0 ? 0 : firstChanged(i - 1, i);
  for (size_t g = open; g < groups; ++g) {
    PrintBand(S.Headers[g]);
    // Line# counts rows within the innermost group, restarting after each header.
    R.FLineNo = 0;
  }
  R.FLineNo++;
  PrintBand(S.Data);
  R.FVariableValues.clear(); // the page may have changed in between
  // Aggregates take the row after its data band has printed.
  for (TReportAggregate *a : run.Mine)
    a->Add(R);
  // The last row closes every group; others close from the innermost out to the first group whose
  // key differs in the next row, so the same example prints only the city footer.
  const size_t close = i + 1 == run.Order.size() ? 0 : firstChanged(i, i + 1);
  for (size_t g = groups; g-- > close;) {
    if (g < S.Footers.size() && S.Footers[g]) {
      PrintBand(S.Footers[g]);
      for (TReportAggregate *a : FBandAggs[S.Footers[g]])
        a->Reset();
    }
  }
  ++run.Row;
}

void TReport::TLayout::CloseSection()
{
  // Does nothing when no section is open.
  if (!FRun)
    return;
  FRun->D->EnableControls();
  R.FExtraVariables.remove(FRun->DepthVar);
  FRun.reset();
}

void TReport::TLayout::Begin()
{
  FPageW = P.PageWidthMM() * kReportPixelsPerMM;
  FPageH = P.PageHeightMM() * kReportPixelsPerMM;
  FLeft = P.MarginLeft * kReportPixelsPerMM;
  FTop = P.MarginTop * kReportPixelsPerMM;
  double footer = 0;
  if (TReportBand *f = Band(bkPageFooter))
    footer = f->Height;
  // Bands stop above the page footer and the bottom margin.
  FBottomLimit = FPageH - P.MarginBottom * kReportPixelsPerMM - footer;

  // Aggregates are gathered only from group footers, the summary, the page footer and child bands.
  for (TReportBand &b : P.Bands)
    if (b.Kind == bkGroupFooter || b.Kind == bkReportSummary || b.Kind == bkPageFooter || b.Kind == bkChild)
      CollectAggregates(b);
  QHash<QString, TReportBand *> byName;
  // Child names are matched without case; the first band of a name wins, and a band naming itself
  // gets no child.
  for (TReportBand &b : P.Bands)
    if (!byName.contains(b.Name.toLower()))
      byName.insert(b.Name.toLower(), &b);
  for (TReportBand &b : P.Bands)
    if (!b.Child.isEmpty())
      if (TReportBand *c = byName.value(b.Child.toLower()); c && c != &b)
        FChild[&b] = c;

  // Sections: group headers before a data band, group footers after it,
  // the innermost footer first.
  std::vector<TSection> sections;
  std::vector<TReportBand *> headers;
  for (size_t i = 0; i < P.Bands.size(); ++i) {
    TReportBand &b = P.Bands[i];
    if (b.Kind == bkGroupHeader) {
      headers.push_back(&b);
    } else if (b.Kind == bkMasterData) {
      TSection s;
      s.Headers = headers;
      s.Data = &b;
      s.Footers.assign(headers.size(), nullptr);
      headers.clear();
      size_t g = s.Headers.size();
      // Footers right after the data band are matched innermost first: with headers G1 and G2 the
      // first footer closes G2 and the next G1; footers beyond the header count stay out of the
      // section.
      while (i + 1 < P.Bands.size() && P.Bands[i + 1].Kind == bkGroupFooter && g > 0)
        s.Footers[--g] = &P.Bands[++i];
      sections.push_back(std::move(s));
    }
  }

  FSections = std::move(sections);
  StartPage();
  PrintBand(Band(bkReportTitle));
  if (TReportBand *c = Band(bkColumnHeader))
    PrintBand(c);
  // The first band after the title and column header counts as first on the page, so StartNewPage
  // does not break there.
  FAtPageTop = true;
}

bool TReport::TLayout::Step()
{
  if (FDone)
    return false;
  while (FSection < FSections.size()) {
    TSection &s = FSections[FSection];
    // A section whose data cannot be opened is skipped.
    if (!FRun && !OpenSection(s)) {
      ++FSection;
      continue;
    }
    // One row per step.
    if (FRun->Row < FRun->Order.size()) {
      PrintRow(s);
      return true;
    }
    CloseSection();
    ++FSection;
  }
  // After the last section the summary prints and the page is ended; it is stored when the next
  // page starts or the layout finishes.
  PrintBand(Band(bkReportSummary));
  EndPage();
  FDone = true;
  return false;
}

// Values are kept only while the layout walks bands and rows.
class TReport::TLayoutRun
{
public:
  explicit TLayoutRun(TReport &AReport) : R(AReport)
  {
    // Runs start and end with no kept values, so none reach evaluation outside a run.
    R.FVariableValues.clear();
    R.FLayoutRunning = true;
  }
  ~TLayoutRun()
  {
    R.FLayoutRunning = false;
    R.FVariableValues.clear();
  }

private:
  TReport &R;
};

// Here, where the layout class is complete.
TReport::~TReport() = default;

// All pages are laid out in one call by asking for as many as an int holds.
bool TReport::PrepareReport() { return BeginLayout() && LayoutPages(std::numeric_limits<int>::max()); }

bool TReport::BeginLayout()
{
  FLayout.reset();
  FLayoutActive = false;
  FStore->Clear();
  FOpenPage = TReportPreparedPage();
  FPageIsOpen = false;
  FErrors.clear();
  FLastError.clear();
  FVariableCache.clear();
  FExtraVariables.clear();
  FEvaluating.clear();
  // Every dataset loads its data before layout; running out of memory there fails with the memory
  // message.
  try {
    for (auto &ds : FDatasets)
      ds->RefreshData();
  } catch (const std::bad_alloc &) {
    FLastError = ReportOutOfMemoryText();
    return false;
  }
  FLayoutPage = 0;
  FLayoutActive = true;
  // Asking for 0 pages still runs until the first template page has begun, so the title is placed.
  return LayoutPages(0);
}

bool TReport::LayoutPages(int ACount)
{
  // Once layout has ended, further calls do nothing and report whether it ended without error.
  if (!FLayoutActive)
    return FLastError.isEmpty();
  try {
    const TLayoutRun run(*this);
    // The loop also runs while no page layout exists, so it goes on to the next template page.
    while (FinishedPages() < ACount || !FLayout) {
      if (!FLayout) {
        if (FLayoutPage >= FTemplate.Pages.size()) {
          // All template pages are done: the open page is stored and the layout ends.
          FinishLayout();
          break;
        }
        FLayout = std::make_unique<TLayout>(*this, FTemplate.Pages[FLayoutPage]);
        FLayout->Begin();
      } else if (!FLayout->Step()) {
        FLayout.reset();
        ++FLayoutPage;
      }
    }
  } catch (const Exception &e) {
    // Any Exception from the template or data ends the layout and drops the pages made so far.
    AbandonLayout(e.Message());
    return false;
  } catch (const std::bad_alloc &) {
    // A template may ask for more than there is; the report fails, the
    // program goes on.
    AbandonLayout(ReportOutOfMemoryText());
    return false;
  }
  return true;
}

void TReport::AbandonLayout(const QString &AError)
{
  FLayout.reset();
  FLayoutActive = false;
  FLastError = AError;
  FStore->Clear();
  FOpenPage = TReportPreparedPage();
  FPageIsOpen = false;
  FVariableValues.clear();
  FVariableCache.clear();
}

void TReport::FinishLayout()
{
  StorePage();
  FLayoutActive = false;
}

void TReport::StorePage()
{
  if (!FPageIsOpen)
    return;
  // The handler sees the page before it goes into the store.
  if (OnPageFinished)
    OnPageFinished(FOpenPage);
  FStore->Append(FOpenPage);
  FOpenPage = TReportPreparedPage();
  FPageIsOpen = false;
}

int TReport::PageCount() const
{
  // The open page counts too, so the count grows while layout runs.
  return FStore->Count() + (FPageIsOpen ? 1 : 0);
}

std::shared_ptr<const TReportPreparedPage> TReport::Page(int AIndex) const
{
  // The open page is not in the store yet and is handed out as a copy.
  if (FPageIsOpen && AIndex == FStore->Count())
    return std::make_shared<const TReportPreparedPage>(FOpenPage);
  // The count goes into the footers only when it is known.
  return FStore->Page(AIndex, FLayoutActive ? QString() : QString::number(PageCount()));
}

TReportPreparedPage TReport::PageFrame(int AIndex) const
{
  if (FPageIsOpen && AIndex == FStore->Count())
    return FOpenPage.Frame();
  return FStore->Frame(AIndex);
}

// --- TReportPages -------------------------------------------------------------

size_t TReportPages::size() const
{
  return size_t(FReport.PageCount());
}

TReportPreparedPage TReportPages::operator[](size_t AIndex) const
{
  const auto page = FReport.Page(int(AIndex));
  // A missing page gives an empty page.
  return page ? *page : TReportPreparedPage();
}
