#pragma once
// Report templates (".qrept"): our own UTF-8 XML with variables, datasets,
// pages, bands and objects, and the style sheet that names fonts, colours
// and frames. Positions and sizes are pixels at 96 dpi (37.7953 per cm);
// page sizes and margins are millimetres.
//
//   <report name="Raumbuch" parent="list">
//     <variables><category name="Bericht"><variable name="repTitle" value="''"/></category></variables>
//     <datasets><dataset name="ds" use-parent-filter="1"><sql>SELECT ...</sql></dataset></datasets>
//     <page name="Page1" paper="A4" orientation="portrait" left="10" top="10" right="10" bottom="10">
//       <band name="bndData" type="master-data" dataset="ds" height="18">
//         <memo name="m1" left="0" top="0" width="200" height="18" stretch="1">[ds."Bezeichnung"]</memo>
//       </band>
//     </page>
//   </report>
//
// A child template starts from its parent's pages, bands and objects,
// replaces those it names again and adds its own; the parent is fetched by
// name through a loader the caller gives.
#include "platform/rtl/rtlSysUtils.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class EReportTemplate : public Exception
{
public:
  using Exception::Exception;
};

constexpr double kReportPixelsPerMM = 3.77953;
constexpr double kReportPixelsPerCM = 37.7953;

enum TReportBandKind {
  bkReportTitle, bkPageHeader, bkColumnHeader, bkMasterData, bkGroupHeader, bkGroupFooter,
  bkChild, bkReportSummary, bkPageFooter, bkOverlay
};
QString ReportBandKindName(TReportBandKind AKind);

enum TReportObjectKind { okMemo, okPicture, okShape, okLine, okRichText };

// Frame sides as flags.
enum { rfLeft = 1, rfTop = 2, rfRight = 4, rfBottom = 8 };

// What a style or an object may set; unset values come from the next level
// (object over style over defaults).
struct TReportLook
{
  std::optional<QString> FontName;
  std::optional<double> FontSize; // points
  std::optional<bool> Bold, Italic, Underline;
  std::optional<QColor> Color, Fill, FrameColor;
  std::optional<int> Frame; // rf* flags
  std::optional<double> FrameWidth;
  // Fills what this look leaves unset from ABase.
  void Inherit(const TReportLook &ABase);
};

struct TReportStyle
{
  QString Name;
  TReportLook Look;
};

// The report style sheet (the program ships "reports.fs3").
class TReportStyleSheet
{
public:
  // False with a German message; the sheet is then unchanged.
  bool LoadFromXML(const QByteArray &AXML, QString *AError = nullptr);
  const TReportStyle *Find(const QString &AName) const;
  std::vector<TReportStyle> &Styles() { return FStyles; }
  const std::vector<TReportStyle> &Styles() const { return FStyles; }
  // Every style gets this font name.
  void SetFontName(const QString &AFontName);

private:
  std::vector<TReportStyle> FStyles;
};

struct TReportObject
{
  TReportObjectKind Kind = okMemo;
  QString Name;
  double Left = 0, Top = 0, Width = 0, Height = 0;
  QString Style;
  TReportLook Look;
  Qt::Alignment HAlign = Qt::AlignLeft;
  Qt::Alignment VAlign = Qt::AlignTop;
  bool WordWrap = true;
  bool Stretch = false;  // memo and rich text grow with their content
  QString VisibleExpr;   // empty: always
  QString IndentExpr;    // pixels the memo starts further right (a tree's depth)
  bool Visible = true;   // switched off before layout (a hidden logo)
  QString DisplayFormat; // "n#,0.00", "ddd.mm.yyyy"
  QString Text;          // memo text with [expressions]
  // Pictures: the image and how it fills the frame.
  QImage Picture;
  bool Center = false, KeepAspect = true, StretchPicture = true;
  // Shapes: "rect", "roundrect", "ellipse". Lines run from (Left, Top)
  // by (Width, Height).
  QString Shape;
  double LineWidth = 1;
  // Rich text as RTF.
  QByteArray RichText;
};

struct TReportBand
{
  TReportBandKind Kind = bkMasterData;
  QString Name;
  double Top = 0; // order in the designer; the overlay's top on the page
  double Height = 0;
  QString DataSet;      // master data
  QString Condition;    // group header
  QString Child;        // band printed right after this one
  QString VisibleExpr;
  bool StartNewPage = false;
  // Tree order of a master-data band: rows under their parent, by sort.
  QString TreeKeyField, TreeParentField, TreeSortField, TreeDepthVariable;
  std::vector<TReportObject> Objects;
};

struct TReportPage
{
  QString Name;
  QString Paper = QStringLiteral("A4");
  bool Landscape = false;
  double Width = 210, Height = 297; // mm, portrait values
  double MarginLeft = 10, MarginTop = 10, MarginRight = 10, MarginBottom = 10;
  std::vector<TReportBand> Bands;

  double PageWidthMM() const { return Landscape ? Height : Width; }
  double PageHeightMM() const { return Landscape ? Width : Height; }
  TReportBand *FindBand(const QString &AName);
  TReportBand *FirstBand(TReportBandKind AKind);
};

struct TReportVariable
{
  QString Category;
  QString Name;
  QString Value; // an expression
};

struct TReportDatasetDef
{
  QString Name;
  QString SQL;
  bool UseParentFilter = true;
  QString LinkKeyFields, LinkForeignDataset, LinkForeignFields;
};

// Fetches a parent template by name ("ci"); empty when there is none.
using TReportParentLoader = std::function<QByteArray(const QString &AName)>;

class TReportTemplate
{
public:
  QString Name;
  QString Parent;
  std::vector<TReportVariable> Variables;
  std::vector<TReportDatasetDef> Datasets;
  std::vector<TReportPage> Pages;

  // Parses a template and, when it names a parent, merges it onto that
  // parent. Raises EReportTemplate with a German message that names the line
  // of an unknown element or a bad value, and for a template of more than
  // 5000 elements or child bands that lead back to themselves.
  void LoadFromXML(const QByteArray &AXML, const TReportParentLoader &ALoader = {});

  TReportObject *FindObject(const QString &AName, TReportBand **ABand = nullptr);
  TReportVariable *FindVariable(const QString &AName);
  void SetVariable(const QString &AName, const QString &AValue, const QString &ACategory = QString());

private:
  void Load(const QByteArray &AXML, const TReportParentLoader &ALoader, int ADepth);
  void CheckChildBands();
};
