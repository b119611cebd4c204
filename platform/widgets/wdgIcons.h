#pragma once
// The program's own icons, drawn with QPainter so that they scale cleanly
// and carry no outside artwork. Colours follow the kind, not the skin, so a
// warning looks like a warning in every skin.
#include <QIcon>

enum TWdgIcon {
  wiNone,
  wiWarning,
  wiError,
  wiInformation,
  wiQuestion,
  wiClose,
  wiSave,
  wiOpen,
  wiNew,
  wiPrint,
  wiInfo,
  wiHelp,
  wiOptions,
  wiApplication,
  wiInfoControlGoto, // the info control's jump button ("INFOCONTROL_GOTO")
  wiEllipsis,        // a button edit's "..." button
  wiSpinnerUpDown,   // the spinner's step button: up above, down below ("SPINNER_UPDOWN")
  wiSpinnerRight,    // a small arrow to the right ("SPINNER_RIGHT")
  wiSpinnerSearch,   // the spinner's pick-list button ("SPINNER_SEARCH")
  // text formatting in the editors' ribbons
  wiAlignLeft,
  wiAlignCenter,
  wiAlignRight,
  wiAlignJustify,
  wiIndent,
  wiOutdent,
  wiBold,
  wiItalic,
  wiUnderline,
  wiShowAll, // formatting marks (a pilcrow)
};

QIcon wdgIcon(TWdgIcon AIcon);
QPixmap wdgIconPixmap(TWdgIcon AIcon, int ASize);
// A rounded tile in AFill with ALetter (one character) in white: the
// images of pages, which have no artwork of their own.
QIcon wdgTileIcon(const QColor &AFill, const QString &ALetter);
