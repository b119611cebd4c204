#pragma once
// What the style editors show and store, apart from their windows: the
// rows of the style tree "Formatvorlagen" and the values of the editor
// "Formatvorlage bearbeiten".
//
//   TbfwTextStylesTree Tree;  Tree.Fill(Repository);   // rows in Tree.Styles()
//   TbfwTextStyleEditValues V;  V.Load(*Repository.Items(i));
//   V.FontSize = "12";  V.Save(*Repository.Items(i), FontList);
#include "documents/ubfwTextStyles.h"
#include "platform/data/dataMemTable.h"

#include <QStringList>

// The rows of the style tree in an in-memory table with the fields ID
// (auto-increment), FkParent (-1 at the top), FkTyp, StyleName, StyleID,
// StyleBasedOn, StyleType, CollectionIndex (-1 for the two folders) and
// ImageIndex.
class TbfwTextStylesTree
{
public:
  TbfwTextStylesTree();

  TMemTable &Styles() { return FStyles; }
  // The two folders, every visible style under the folder of its type,
  // then every style with a base under the row of its base. A style whose
  // chain of bases comes round stays under its folder.
  void Fill(const TbfwTextStylesRepository &ARepository);

  static QString TextFolderName();
  static QString PageFolderName();

private:
  TMemTable FStyles;
};

// The values of one style as the item editor shows them: own or inherited.
struct TbfwTextStyleEditValues
{
  TbfwTextStyleItemType ItemType = tsitTextParagraph;
  // "Schriftart" and "Absatz"
  QString FontName;
  QString FontSize;
  int FontColor = 0; // 0x00BBGGRR
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  int SpaceBefore = 0; // points
  int SpaceAfter = 0;
  int LineHeight = 100; // percent
  int Alignment = 0;    // -1: none chosen
  // "Abstand" and "Format", in centimetres
  double MarginTop = 0, MarginBottom = 0, MarginLeft = 0, MarginRight = 0;
  double HeaderHeight = 0, FooterHeight = 0;
  double LogoTop = 0, LogoWidth = 0, LogoHeight = 0;
  int LogoAlignment = 1;
  QString PageFormat = QStringLiteral("A4");
  int Orientation = 0;

  void Load(const TbfwTextStylesRepositoryItem &AItem);
  // A text style forgets what it set and keeps only values that differ
  // from its bases; the font name only when it is one of AFontList. A page
  // style keeps what it set and takes the values that differ.
  void Save(TbfwTextStylesRepositoryItem &AItem, const QStringList &AFontList) const;

  // The sizes the size list offers.
  static QStringList FontSizes();
  // AInstalled with AStyleFont added (in order) when it is not installed,
  // so an unchanged style keeps its font.
  static QStringList FontList(const QStringList &AInstalled, const QString &AStyleFont);
  // The printer's paper names (at most 64 characters each), "A4" when the
  // printer does not offer it, and the style's own paper name likewise.
  static QStringList PaperList(const QStringList &APrinterPapers, const QString &AStyleFormat);
};
