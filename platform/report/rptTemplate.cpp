/*
 * Reads report templates and style sheets from XML through libxml2 into TReportTemplate and
 * TReportStyleSheet. The attribute readers write a field only when its attribute is present, so a
 * template that names a parent is loaded over it and overrides just what it states.
 * TReportTemplate::Load loads the parent first, up to eight levels deep, then merges variables,
 * datasets, pages, bands and objects into it by case-insensitive name.
 * TReportTemplate::LoadFromXML clears the template, loads it and then rejects circular child-band
 * chains. Every error throws EReportTemplate with the line of the offending element; the style
 * sheet loader catches it and returns false instead.
 */
#include "rptTemplate.h"

#include <QByteArray>
#include <QStringList>
#include <QtNumeric>
#include <algorithm>
#include <QHash>
#include <libxml/parser.h>
#include <libxml/tree.h>

namespace {

// A null libxml string, as for a missing attribute, becomes a null QString, which reads as empty.
QString Str(const xmlChar *s)
{
  return s ? QString::fromUtf8(reinterpret_cast<const char *>(s)) : QString();
}

QString NodeName(xmlNodePtr n)
{
  return Str(n->name);
}

int Line(xmlNodePtr n)
{
  return int(xmlGetLineNo(n));
}

// Never returns: the first bad element ends the whole load, and the message carries its source
// line from xmlGetLineNo.
[[noreturn]] void Fail(xmlNodePtr n, const QString &AMessage)
{
  throw EReportTemplate(QStringLiteral("Zeile %1: %2").arg(Line(n)).arg(AMessage));
}

// Tells an absent attribute from an empty one; the readers below leave a field untouched when its
// attribute is absent, which is how a child template keeps inherited values.
bool Has(xmlNodePtr n, const char *AName)
{
  return xmlHasProp(n, reinterpret_cast<const xmlChar *>(AName)) != nullptr;
}

// xmlGetProp hands back an allocated copy, so it is converted first and then released with
// xmlFree.
QString Attr(xmlNodePtr n, const char *AName)
{
  xmlChar *v = xmlGetProp(n, reinterpret_cast<const xmlChar *>(AName));
  const QString s = Str(v);
  xmlFree(v);
  return s;
}

// xmlNodeGetContent joins the text of the node and all its descendants into one string.
QString Content(xmlNodePtr n)
{
  xmlChar *v = xmlNodeGetContent(n);
  const QString s = Str(v);
  xmlFree(v);
  return s;
}

// A template from outside may hold any number of elements, and merging
// names them against each other; the delivered ones hold a few dozen.
constexpr int kMaxTemplateElements = 5000;

// Walks the tree with an explicit stack, so deep nesting cannot exhaust the call stack; counts the
// root and every element below it, not text nodes. A report with one page of two bands counts 4.
int CountElements(xmlNodePtr ARoot)
{
  int count = 0;
  std::vector<xmlNodePtr> stack{ARoot};
  while (!stack.empty()) {
    xmlNodePtr n = stack.back();
    stack.pop_back();
    ++count;
    for (xmlNodePtr c = n->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE)
        stack.push_back(c);
  }
  return count;
}

// Only element nodes, so whitespace, text and comments between tags are skipped.
std::vector<xmlNodePtr> Children(xmlNodePtr n)
{
  std::vector<xmlNodePtr> out;
  for (xmlNodePtr c = n->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE)
      out.push_back(c);
  return out;
}

// Leading and trailing blanks are trimmed, so " 12.5 " reads 12.5; an empty or non-numeric value
// fails rather than falling back to a default.
void Number(xmlNodePtr n, const char *AName, double &AValue)
{
  if (!Has(n, AName))
    return;
  bool ok = false;
  const QString t = Attr(n, AName);
  const double v = t.trimmed().toDouble(&ok);
  // "nan" and "inf" read as numbers, but no size or position can be one:
  // a page of no real size would pass every check after this.
  if (!ok || !qIsFinite(v))
    Fail(n, QStringLiteral("„%1“ ist keine Zahl (Attribut %2)").arg(t, QLatin1String(AName)));
  AValue = v;
}

// Case and surrounding blanks do not matter; anything but 1, true, 0 or false, an empty value
// included, fails.
void Flag(xmlNodePtr n, const char *AName, bool &AValue)
{
  if (!Has(n, AName))
    return;
  const QString t = Attr(n, AName).trimmed().toLower();
  if (t == QLatin1String("1") || t == QLatin1String("true"))
    AValue = true;
  else if (t == QLatin1String("0") || t == QLatin1String("false"))
    AValue = false;
  else
    Fail(n, QStringLiteral("„%1“ ist kein Wahrheitswert (Attribut %2)").arg(t, QLatin1String(AName)));
}

// The optional stays empty when the attribute is absent, so "not stated" stays distinct from
// false.
void Flag(xmlNodePtr n, const char *AName, std::optional<bool> &AValue)
{
  if (!Has(n, AName))
    return;
  bool b = false;
  Flag(n, AName, b);
  AValue = b;
}

// A present but empty attribute sets an empty string and so clears an inherited value.
void Text(xmlNodePtr n, const char *AName, QString &AValue)
{
  if (Has(n, AName))
    AValue = Attr(n, AName);
}

// An empty value or "none" yields transparent, a set colour; any other text must be a colour
// QColor::fromString accepts, such as "#ff0000".
void Colour(xmlNodePtr n, const char *AName, std::optional<QColor> &AValue)
{
  if (!Has(n, AName))
    return;
  const QString t = Attr(n, AName).trimmed();
  if (t.isEmpty() || t.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
    AValue = QColor(Qt::transparent);
    return;
  }
  const QColor c = QColor::fromString(t);
  if (!c.isValid())
    Fail(n, QStringLiteral("„%1“ ist keine Farbe (Attribut %2)").arg(t, QLatin1String(AName)));
  AValue = c;
}

// Fills the font, colour and frame fields of a look from the attributes that are present; the rest
// keep what they had.
void ReadLook(xmlNodePtr n, TReportLook &L)
{
  if (Has(n, "font"))
    L.FontName = Attr(n, "font");
  if (Has(n, "size")) {
    double d = 0;
    Number(n, "size", d);
    L.FontSize = d;
  }
  Flag(n, "bold", L.Bold);
  Flag(n, "italic", L.Italic);
  Flag(n, "underline", L.Underline);
  Colour(n, "color", L.Color);
  Colour(n, "fill", L.Fill);
  Colour(n, "frame-color", L.FrameColor);
  if (Has(n, "frame")) {
    // Letters combine: "lb" gives rfLeft | rfBottom and blanks are ignored; "all" sets all four,
    // and "none" gives 0 because its letters are exempt from the error.
    const QString t = Attr(n, "frame").trimmed().toLower();
    int f = 0;
    if (t == QLatin1String("all"))
      f = rfLeft | rfTop | rfRight | rfBottom;
    else
      for (QChar c : t) {
        if (c == QLatin1Char('l'))
          f |= rfLeft;
        else if (c == QLatin1Char('t'))
          f |= rfTop;
        else if (c == QLatin1Char('r'))
          f |= rfRight;
        else if (c == QLatin1Char('b'))
          f |= rfBottom;
        else if (c != QLatin1Char(' ') && t != QLatin1String("none"))
          Fail(n, QStringLiteral("Rahmen „%1“: erlaubt sind l, t, r, b, all, none").arg(t));
      }
    L.Frame = f;
  }
  if (Has(n, "frame-width")) {
    double d = 1;
    Number(n, "frame-width", d);
    L.FrameWidth = d;
  }
}

// The type name must match exactly, including case; the same names appear in ReportBandKindName.
TReportBandKind BandKind(xmlNodePtr n, const QString &AType)
{
  static const QHash<QString, TReportBandKind> kinds{
      {QStringLiteral("report-title"), bkReportTitle},   {QStringLiteral("page-header"), bkPageHeader},
      {QStringLiteral("column-header"), bkColumnHeader}, {QStringLiteral("master-data"), bkMasterData},
      {QStringLiteral("group-header"), bkGroupHeader},   {QStringLiteral("group-footer"), bkGroupFooter},
      {QStringLiteral("child"), bkChild},                {QStringLiteral("summary"), bkReportSummary},
      {QStringLiteral("page-footer"), bkPageFooter},     {QStringLiteral("overlay"), bkOverlay}};
  auto it = kinds.constFind(AType);
  if (it == kinds.constEnd())
    Fail(n, QStringLiteral("Unbekannte Bandart „%1“").arg(AType));
  return *it;
}

// Runs on a new object or on an inherited one, so only the attributes present overwrite; "hidden"
// sets Visible to its opposite.
void ReadObject(xmlNodePtr n, TReportObject &O)
{
  Text(n, "name", O.Name);
  Number(n, "left", O.Left);
  Number(n, "top", O.Top);
  Number(n, "width", O.Width);
  Number(n, "height", O.Height);
  Text(n, "style", O.Style);
  ReadLook(n, O.Look);
  if (Has(n, "halign")) {
    const QString a = Attr(n, "halign").toLower();
    if (a == QLatin1String("left"))
      O.HAlign = Qt::AlignLeft;
    else if (a == QLatin1String("center"))
      O.HAlign = Qt::AlignHCenter;
    else if (a == QLatin1String("right"))
      O.HAlign = Qt::AlignRight;
    else if (a == QLatin1String("justify"))
      O.HAlign = Qt::AlignJustify;
    else
      Fail(n, QStringLiteral("Ausrichtung „%1“: erlaubt sind left, center, right, justify").arg(a));
  }
  if (Has(n, "valign")) {
    const QString a = Attr(n, "valign").toLower();
    if (a == QLatin1String("top"))
      O.VAlign = Qt::AlignTop;
    else if (a == QLatin1String("center"))
      O.VAlign = Qt::AlignVCenter;
    else if (a == QLatin1String("bottom"))
      O.VAlign = Qt::AlignBottom;
    else
      Fail(n, QStringLiteral("Ausrichtung „%1“: erlaubt sind top, center, bottom").arg(a));
  }
  Flag(n, "wrap", O.WordWrap);
  Flag(n, "stretch", O.Stretch);
  Text(n, "visible", O.VisibleExpr);
  Text(n, "indent", O.IndentExpr);
  Text(n, "format", O.DisplayFormat);
  Flag(n, "center", O.Center);
  Flag(n, "keep-aspect", O.KeepAspect);
  Flag(n, "stretch-picture", O.StretchPicture);
  Text(n, "kind", O.Shape);
  Number(n, "line-width", O.LineWidth);
  if (Has(n, "hidden")) {
    bool hidden = false;
    Flag(n, "hidden", hidden);
    O.Visible = !hidden;
  }
  switch (O.Kind) {
  case okMemo:
    // An element with no content, such as <memo/>, keeps the inherited text.
    if (n->children)
      O.Text = Content(n);
    break;
  case okPicture:
    if (n->children) {
      // The content is base64 after trimming; when it decodes to nothing, the picture already held
      // is kept.
      const QByteArray data = QByteArray::fromBase64(Content(n).trimmed().toLatin1());
      if (!data.isEmpty() && !O.Picture.loadFromData(data))
        Fail(n, QStringLiteral("Das Bild „%1“ ist kein lesbares Bild").arg(O.Name));
    }
    break;
  case okRichText:
    if (n->children)
      O.RichText = Content(n).toUtf8();
    break;
  default:
    // Shapes and lines take no content, so any child element is an error.
    if (Children(n).size() > 0)
      Fail(n, QStringLiteral("Unbekanntes Element <%1>").arg(NodeName(Children(n).front())));
  }
}

// No kind for any other element name, which the band reader reports as unknown.
std::optional<TReportObjectKind> ObjectKind(const QString &AName)
{
  if (AName == QLatin1String("memo"))
    return okMemo;
  if (AName == QLatin1String("picture"))
    return okPicture;
  if (AName == QLatin1String("shape"))
    return okShape;
  if (AName == QLatin1String("line"))
    return okLine;
  if (AName == QLatin1String("richtext"))
    return okRichText;
  return std::nullopt;
}

// Reads the band's attributes, then places each object element into the band, merging named
// objects with those already on the page.
void ReadBand(xmlNodePtr n, TReportPage &P, TReportBand &B)
{
  if (Has(n, "type"))
    B.Kind = BandKind(n, Attr(n, "type"));
  Number(n, "top", B.Top);
  Number(n, "height", B.Height);
  Text(n, "dataset", B.DataSet);
  Text(n, "condition", B.Condition);
  Text(n, "child", B.Child);
  Text(n, "visible", B.VisibleExpr);
  Flag(n, "start-new-page", B.StartNewPage);
  Text(n, "tree-key", B.TreeKeyField);
  Text(n, "tree-parent", B.TreeParentField);
  Text(n, "tree-sort", B.TreeSortField);
  Text(n, "tree-depth", B.TreeDepthVariable);
  for (xmlNodePtr c : Children(n)) {
    const auto kind = ObjectKind(NodeName(c));
    if (!kind)
      Fail(c, QStringLiteral("Unbekanntes Element <%1>").arg(NodeName(c)));
    const QString name = Attr(c, "name");
    TReportObject *target = nullptr;
    // Unnamed objects are always new; a named one is looked up across every band of the page,
    // case-insensitively.
    if (!name.isEmpty()) {
      // An object named again overrides the inherited one, in whichever band it was.
      for (TReportBand &other : P.Bands) {
        for (auto it = other.Objects.begin(); it != other.Objects.end(); ++it) {
          if (it->Name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
          // It moves to where it is named again: declaration order is paint order.
          TReportObject moved = std::move(*it);
          // The loop breaks right after the erase, so the invalidated iterator is never used
          // again.
          other.Objects.erase(it);
          B.Objects.push_back(std::move(moved));
          // The pointer stays valid through ReadObject because nothing else is added to B.Objects
          // before it is used.
          target = &B.Objects.back();
          break;
        }
        if (target)
          break;
      }
    }
    if (!target) {
      B.Objects.emplace_back();
      target = &B.Objects.back();
      target->Kind = *kind;
    } else if (target->Kind != *kind) {
      Fail(c, QStringLiteral("Das Objekt „%1“ ist schon als andere Art vorhanden").arg(name));
    }
    ReadObject(c, *target);
  }
}

// Paper sets the size in millimetres, and width and height read afterwards override it; "custom"
// keeps the size already held.
void ReadPage(xmlNodePtr n, TReportPage &P)
{
  Text(n, "name", P.Name);
  if (Has(n, "paper")) {
    P.Paper = Attr(n, "paper");
    if (P.Paper.compare(QLatin1String("A4"), Qt::CaseInsensitive) == 0) {
      P.Width = 210;
      P.Height = 297;
    } else if (P.Paper.compare(QLatin1String("A3"), Qt::CaseInsensitive) == 0) {
      P.Width = 297;
      P.Height = 420;
    } else if (P.Paper.compare(QLatin1String("A5"), Qt::CaseInsensitive) == 0) {
      P.Width = 148;
      P.Height = 210;
    } else if (P.Paper.compare(QLatin1String("Letter"), Qt::CaseInsensitive) == 0) {
      P.Width = 215.9;
      P.Height = 279.4;
    } else if (P.Paper.compare(QLatin1String("custom"), Qt::CaseInsensitive) != 0) {
      Fail(n, QStringLiteral("Unbekanntes Papierformat „%1“").arg(P.Paper));
    }
  }
  if (Has(n, "orientation")) {
    const QString o = Attr(n, "orientation").toLower();
    if (o != QLatin1String("portrait") && o != QLatin1String("landscape"))
      Fail(n, QStringLiteral("Ausrichtung „%1“: erlaubt sind portrait, landscape").arg(o));
    P.Landscape = o == QLatin1String("landscape");
  }
  Number(n, "width", P.Width);
  Number(n, "height", P.Height);
  Number(n, "left", P.MarginLeft);
  Number(n, "top", P.MarginTop);
  Number(n, "right", P.MarginRight);
  Number(n, "bottom", P.MarginBottom);
  // Checked after every attribute, so an inherited size also counts; a child page may still leave
  // it unset.
  if (P.Width <= 0 || P.Height <= 0)
    Fail(n, QStringLiteral("Die Seite hat keine Grösse"));
  for (xmlNodePtr c : Children(n)) {
    if (NodeName(c) != QLatin1String("band"))
      Fail(c, QStringLiteral("Unbekanntes Element <%1>").arg(NodeName(c)));
    const QString name = Attr(c, "name");
    // A named band continues the first band of that name on the page; an unnamed band is always a
    // new one and must state its type.
    TReportBand *B = name.isEmpty() ? nullptr : P.FindBand(name);
    if (!B) {
      if (!Has(c, "type"))
        Fail(c, QStringLiteral("Dem Band „%1“ fehlt die Art (type)").arg(name));
      P.Bands.emplace_back();
      B = &P.Bands.back();
      B->Name = name;
    }
    ReadBand(c, P, *B);
  }
}

} // namespace

// Indexed by the enum's value, so entry i names kind i and the order must follow the enum.
QString ReportBandKindName(TReportBandKind AKind)
{
  static const char *names[] = {"report-title", "page-header", "column-header", "master-data", "group-header",
                                "group-footer", "child",       "summary",       "page-footer", "overlay"};
  return QLatin1String(names[AKind]);
}

// Each field this look leaves unset takes the value of B; fields already set stay as they are.
void TReportLook::Inherit(const TReportLook &B)
{
  if (!FontName)
    FontName = B.FontName;
  if (!FontSize)
    FontSize = B.FontSize;
  if (!Bold)
    Bold = B.Bold;
  if (!Italic)
    Italic = B.Italic;
  if (!Underline)
    Underline = B.Underline;
  if (!Color)
    Color = B.Color;
  if (!Fill)
    Fill = B.Fill;
  if (!FrameColor)
    FrameColor = B.FrameColor;
  if (!Frame)
    Frame = B.Frame;
  if (!FrameWidth)
    FrameWidth = B.FrameWidth;
}

namespace {

// One libxml2 document: no network, no DTD loading, no entity substitution.
struct TDoc
{
  // Frees the document when the scope ends, also when Fail throws out of the readers.
  xmlDocPtr Doc = nullptr;
  explicit TDoc(const QByteArray &AXML)
  {
    // The encoding is forced to UTF-8; XML_PARSE_NONET forbids network access, and the NOERROR and
    // NOWARNING flags keep libxml from printing while xmlGetLastError still reports.
    Doc = xmlReadMemory(AXML.constData(), int(AXML.size()), nullptr, "UTF-8", XML_PARSE_NONET | XML_PARSE_NOERROR |
                                                                                   XML_PARSE_NOWARNING);
  }
  ~TDoc() { xmlFreeDoc(Doc); }
  // Reads libxml's last recorded error; "kein XML" when none was recorded.
  static QString LastError()
  {
    const xmlError *e = xmlGetLastError();
    return e ? QStringLiteral("Zeile %1: %2").arg(e->line).arg(QString::fromUtf8(e->message).trimmed())
             : QStringLiteral("kein XML");
  }
};

} // namespace

// Styles are collected in a local vector and assigned only at the end, so a failed load leaves the
// previous styles in place.
bool TReportStyleSheet::LoadFromXML(const QByteArray &AXML, QString *AError)
{
  try {
    TDoc doc(AXML);
    if (!doc.Doc)
      throw EReportTemplate(TDoc::LastError());
    xmlNodePtr root = xmlDocGetRootElement(doc.Doc);
    if (!root || NodeName(root) != QLatin1String("stylesheet"))
      throw EReportTemplate(QStringLiteral("Das Stylesheet beginnt nicht mit <stylesheet>"));
    std::vector<TReportStyle> styles;
    for (xmlNodePtr c : Children(root)) {
      if (NodeName(c) != QLatin1String("style"))
        Fail(c, QStringLiteral("Unbekanntes Element <%1>").arg(NodeName(c)));
      TReportStyle s;
      s.Name = Attr(c, "name");
      ReadLook(c, s.Look);
      styles.push_back(std::move(s));
    }
    FStyles = std::move(styles);
    return true;
  } catch (const EReportTemplate &e) {
    if (AError)
      *AError = e.Message();
    return false;
  }
}

// Case-insensitive; with duplicate names the first style wins.
const TReportStyle *TReportStyleSheet::Find(const QString &AName) const
{
  for (const TReportStyle &s : FStyles)
    if (s.Name.compare(AName, Qt::CaseInsensitive) == 0)
      return &s;
  return nullptr;
}

// Overwrites the font of every style at once.
void TReportStyleSheet::SetFontName(const QString &AFontName)
{
  for (TReportStyle &s : FStyles)
    s.Look.FontName = AFontName;
}

// The first band of the name wins; CheckChildBands indexes bands the same way.
TReportBand *TReportPage::FindBand(const QString &AName)
{
  for (TReportBand &b : Bands)
    if (b.Name.compare(AName, Qt::CaseInsensitive) == 0)
      return &b;
  return nullptr;
}

TReportBand *TReportPage::FirstBand(TReportBandKind AKind)
{
  for (TReportBand &b : Bands)
    if (b.Kind == AKind)
      return &b;
  return nullptr;
}

// Clearing first keeps an earlier template from merging into the new one; a load that throws
// leaves the template partly filled.
void TReportTemplate::LoadFromXML(const QByteArray &AXML, const TReportParentLoader &ALoader)
{
  Name.clear();
  Parent.clear();
  Variables.clear();
  Datasets.clear();
  Pages.clear();
  Load(AXML, ALoader, 0);
  CheckChildBands();
}

// Marks bands 0, 1 or 2 while following each chain of Child names. With A child B and B child A,
// the chain from A marks A and B as 1, comes back to A while it is still 1, and reports "„A“ → „B“
// → „A“".
void TReportTemplate::CheckChildBands()
{
  // A band is printed with its child, the child with its own: a chain that
  // comes back would print without end.
  for (TReportPage &p : Pages) {
    QHash<QString, int> index;
    for (int i = 0; i < int(p.Bands.size()); ++i)
      if (!index.contains(p.Bands[size_t(i)].Name.toLower())) // the first of a name, as FindBand
        index.insert(p.Bands[size_t(i)].Name.toLower(), i);
    std::vector<int> done(p.Bands.size(), 0); // 0 not seen, 1 on the current chain, 2 ends
    for (int start = 0; start < int(p.Bands.size()); ++start) {
      std::vector<int> chain;
      int b = start;
      while (b >= 0 && done[size_t(b)] == 0) {
        done[size_t(b)] = 1;
        chain.push_back(b);
        const QString child = p.Bands[size_t(b)].Child;
        // A child name that matches no band ends the chain like an empty one.
        b = child.isEmpty() ? -1 : index.value(child.toLower(), -1);
      }
      // Only a band still marked 1 closes a circle; reaching one marked 2 joins a chain already
      // checked.
      if (b >= 0 && done[size_t(b)] == 1) {
        QStringList names;
        for (auto it = std::find(chain.begin(), chain.end(), b); it != chain.end(); ++it)
          names << QStringLiteral("„%1“").arg(p.Bands[size_t(*it)].Name);
        names << QStringLiteral("„%1“").arg(p.Bands[size_t(b)].Name);
        throw EReportTemplate(
            QStringLiteral("Die Bänder %1 folgen einander im Kreis").arg(names.join(QStringLiteral(" → "))));
      }
      // Bands of a checked chain are never walked again, so the whole check takes linear time.
      for (int c : chain)
        done[size_t(c)] = 2;
    }
  }
}

// The parent is loaded before this document's elements, so everything below merges over it; depth
// 0 is the template itself, so at most eight ancestors load.
void TReportTemplate::Load(const QByteArray &AXML, const TReportParentLoader &ALoader, int ADepth)
{
  TDoc doc(AXML);
  if (!doc.Doc)
    throw EReportTemplate(QStringLiteral("Die Vorlage ist kein gültiges XML: %1").arg(TDoc::LastError()));
  xmlNodePtr root = xmlDocGetRootElement(doc.Doc);
  if (!root || NodeName(root) != QLatin1String("report"))
    throw EReportTemplate(QStringLiteral("Die Vorlage beginnt nicht mit <report>"));
  // The limit applies to each document of the inheritance chain separately.
  if (CountElements(root) > kMaxTemplateElements)
    throw EReportTemplate(
        QStringLiteral("Die Vorlage ist zu gross: mehr als %1 Elemente").arg(kMaxTemplateElements));
  const QString parent = Attr(root, "parent").trimmed();
  if (!parent.isEmpty()) {
    if (ADepth >= 8)
      Fail(root, QStringLiteral("Die Vorlage „%1“ erbt zu tief verschachtelt").arg(parent));
    // Without a loader every parent counts as not found.
    const QByteArray parentXML = ALoader ? ALoader(parent) : QByteArray();
    if (parentXML.isEmpty())
      Fail(root, QStringLiteral("Die Elternvorlage „%1“ wurde nicht gefunden").arg(parent));
    Load(parentXML, ALoader, ADepth + 1);
  }
  // Name and Parent of the deepest child are left, since its assignments come after the parent's.
  Name = Attr(root, "name");
  Parent = parent;
  // Counts every page element of this document, named or not, so an unnamed page pairs with the
  // inherited page at the same position.
  size_t pageIndex = 0;
  for (xmlNodePtr c : Children(root)) {
    const QString el = NodeName(c);
    if (el == QLatin1String("variables")) {
      for (xmlNodePtr cat : Children(c)) {
        std::vector<xmlNodePtr> vars;
        QString category;
        // Variables may sit in categories or directly under <variables>; direct ones pass an empty
        // category, which keeps the category a variable already has.
        if (NodeName(cat) == QLatin1String("category")) {
          category = Attr(cat, "name");
          vars = Children(cat);
        } else {
          vars.push_back(cat);
        }
        for (xmlNodePtr v : vars) {
          if (NodeName(v) != QLatin1String("variable"))
            Fail(v, QStringLiteral("Unbekanntes Element <%1>").arg(NodeName(v)));
          const QString name = Attr(v, "name");
          if (name.isEmpty())
            Fail(v, QStringLiteral("Der Variablen fehlt der Name"));
          SetVariable(name, Attr(v, "value"), category);
        }
      }
    } else if (el == QLatin1String("datasets")) {
      for (xmlNodePtr d : Children(c)) {
        if (NodeName(d) != QLatin1String("dataset"))
          Fail(d, QStringLiteral("Unbekanntes Element <%1>").arg(NodeName(d)));
        const QString name = Attr(d, "name");
        // No break: with duplicate names the last matching definition is updated.
        TReportDatasetDef *def = nullptr;
        for (TReportDatasetDef &x : Datasets)
          if (x.Name.compare(name, Qt::CaseInsensitive) == 0)
            def = &x;
        if (!def) {
          Datasets.emplace_back();
          def = &Datasets.back();
          def->Name = name;
        }
        Flag(d, "use-parent-filter", def->UseParentFilter);
        Text(d, "link-key-fields", def->LinkKeyFields);
        Text(d, "link-foreign-dataset", def->LinkForeignDataset);
        Text(d, "link-foreign-fields", def->LinkForeignFields);
        // With several <sql> elements the last one wins.
        for (xmlNodePtr s : Children(d)) {
          if (NodeName(s) != QLatin1String("sql"))
            Fail(s, QStringLiteral("Unbekanntes Element <%1>").arg(NodeName(s)));
          def->SQL = Content(s).trimmed();
        }
      }
    } else if (el == QLatin1String("page")) {
      const QString name = Attr(c, "name");
      TReportPage *P = nullptr;
      for (TReportPage &x : Pages)
        if (!name.isEmpty() && x.Name.compare(name, Qt::CaseInsensitive) == 0)
          P = &x;
      // A page without a name continues the inherited page of its position.
      if (!P && name.isEmpty() && pageIndex < Pages.size())
        P = &Pages[pageIndex];
      if (!P) {
        Pages.emplace_back();
        P = &Pages.back();
      }
      ++pageIndex;
      ReadPage(c, *P);
    } else {
      Fail(c, QStringLiteral("Unbekanntes Element <%1>").arg(el));
    }
  }
}

// Searches pages, bands and objects in order and returns the first match; ABand may be null.
TReportObject *TReportTemplate::FindObject(const QString &AName, TReportBand **ABand)
{
  for (TReportPage &p : Pages)
    for (TReportBand &b : p.Bands)
      for (TReportObject &o : b.Objects)
        if (o.Name.compare(AName, Qt::CaseInsensitive) == 0) {
          if (ABand)
            *ABand = &b;
          return &o;
        }
  return nullptr;
}

TReportVariable *TReportTemplate::FindVariable(const QString &AName)
{
  for (TReportVariable &v : Variables)
    if (v.Name.compare(AName, Qt::CaseInsensitive) == 0)
      return &v;
  return nullptr;
}

// An existing variable gets the new value, and the new category only when one is given; otherwise
// it is appended at the end.
void TReportTemplate::SetVariable(const QString &AName, const QString &AValue, const QString &ACategory)
{
  if (TReportVariable *v = FindVariable(AName)) {
    v->Value = AValue;
    if (!ACategory.isEmpty())
      v->Category = ACategory;
    return;
  }
  Variables.push_back(TReportVariable{ACategory, AName, AValue});
}
