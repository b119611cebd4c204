#!/bin/sh
# Takes pictures of the ribbon child form (three skins), the task dialog, the
# wizard, the grid styles, the own small controls, the splash window, the
# product information, the main window (with the quote list, and the
# customer list beside the quick help), the settings dialog (in German, and
# in French after choosing French and the next start's language step, with a
# fixture language module), the help page F1 opens, the open-database and
# login dialogs, the room dialog, the main window's room book (and a node being dragged),
# its pages of floor coverings, deployment plans and resources,
# the quote's settings page "Raumbuch" with its dialogs, the resource dialog
# and the material search, the settings page "Zugriffsschutz", the
# rich-text editor and the field editor, the room book with amounts out of
# date, the dialog "Dokumente drucken"
# printing into a PDF file, and the updater's list and options
# page, on a real X server (Xvfb, the
# xcb platform), and writes them as PNG files, for a person to look at.
# Usage: tools/screenshots/screenshots.sh [build-folder] [output-folder]
set -eu
BUILD=${1:-build}
OUT=${2:-screenshots}
TEST="$BUILD/tests/framework/ui/tst_framework_ui"
MAIN="$BUILD/tests/mainwindow/ui/tst_mainwindow_ui"
DBUI="$BUILD/tests/database/ui/tst_database_ui"
CALCUI="$BUILD/tests/calculation/ui/tst_calculation_ui"
DOCUI="$BUILD/tests/documents/ui/tst_documents_ui"
[ -x "$TEST" ] || { echo "missing $TEST; build the target tst_framework_ui first" >&2; exit 1; }
[ -x "$MAIN" ] || { echo "missing $MAIN; build the target tst_mainwindow_ui first" >&2; exit 1; }
[ -x "$DBUI" ] || { echo "missing $DBUI; build the target tst_database_ui first" >&2; exit 1; }
[ -x "$CALCUI" ] || { echo "missing $CALCUI; build the target tst_calculation_ui first" >&2; exit 1; }
[ -x "$DOCUI" ] || { echo "missing $DOCUI; build the target tst_documents_ui first" >&2; exit 1; }
UPD="$BUILD/tests/updater/ui/tst_updater_ui"
[ -x "$UPD" ] || { echo "missing $UPD; build the target tst_updater_ui first" >&2; exit 1; }
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
TRALO_SCREENSHOT_DIR="$OUT" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$TEST" Screenshots
TRALO_SCREENSHOT_DIR="$OUT" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$TEST" Splash
TRALO_SCREENSHOT_DIR="$OUT" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$MAIN" OfferteWindow FirstStartCreatesAndOpens
TRALO_SCREENSHOT_DIR="$OUT" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$MAIN" RoomDetailsDialog editsARoom
TRALO_SCREENSHOT_DIR="$OUT" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$MAIN" RoomBookWindow DisplayListAndTreeState DragAndDropMovesByTheRule
TRALO_SCREENSHOT_DIR="$OUT" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$MAIN" QuoteTablesWindow pagesShowTheQuotesRows
for t in "OfferteListWindow quoteListFilterSearchAndOpen" "OfferteListWindow quickHelpPane"; do
  # shellcheck disable=SC2086
  TRALO_SCREENSHOT_DIR="$OUT" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$MAIN" $t
done
for t in "OpenDB FoldersAndFileTypes" "OpenDB DatabasesOfAServer" "AppClientLoginDialog PlainLoginDialog"; do
  # shellcheck disable=SC2086
  TRALO_SCREENSHOT_DIR="$OUT" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$DBUI" $t
done
TRALO_SCREENSHOT_DIR="$OUT" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$CALCUI" RoomBookPage Screenshots
TRALO_SCREENSHOT_DIR="$OUT" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$CALCUI" ResourceDialog Screenshots
TRALO_SCREENSHOT_DIR="$OUT" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$DBUI" OptionsSchutz "Branding:quote, checked"
TRALO_SCREENSHOT_DIR="$OUT" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$DOCUI" DocumentEditors Screenshots
# The room book of a quote whose amounts are out of date, with its bar.
TRALO_SCREENSHOT_DIR="$OUT" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$MAIN" StaleAmountsWindow RateSavedShowsStaleAmounts
# "Dokumente drucken" with the output "In PDF-Datei drucken".
TRALO_SCREENSHOT_DIR="$OUT" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$MAIN" DocumentOutput printTickedDocumentsToPdf
# The dialogs "Übersetzen" and "Beratungsanfrage starten".
TRALO_SCREENSHOT_DIR="$OUT" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$MAIN" OfferteUebersetzenDialog okGivesChoice
TRALO_SCREENSHOT_DIR="$OUT" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$CALCUI" BeratungsanfrageDialog cancelCloses
for t in listAndReinstall optionsPage; do
  TRALO_SCREENSHOT_DIR="$OUT" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$UPD" FrmMain "$t"
done
ls -1 "$OUT"/*.png
