#!/bin/sh
# Puts the pictures the help pages show into the help folder, under the
# names the pages use, from a folder that screenshots.sh filled.
# Usage: tools/screenshots/help-pictures.sh [screenshot-folder] [help-folder]
set -eu
SHOTS=${1:-screenshots}
HELP=${2:-resources/help/ch-de}
mkdir -p "$HELP/bilder"
while read -r shot picture; do
  [ -f "$SHOTS/$shot" ] || { echo "missing $SHOTS/$shot" >&2; exit 1; }
  cp "$SHOTS/$shot" "$HELP/bilder/$picture"
done <<'LIST'
main-window-objekte.png hauptfenster.png
raumbuch.png raumbuch.png
RoomDetailsDialog.png raum.png
resource-dialog.png ressource.png
material-search.png materialdatenbank.png
zusatzarbeit-definition.png zusatzarbeit.png
raumbuchgruppierung-bearbeiten.png raumbuchgruppierung.png
opendb-folder.png datenbank-oeffnen.png
login.png anmeldung.png
rich-text-editor.png editor.png
field-editor.png feld-einfuegen.png
DlgOfferteUebersetzen.png uebersetzen.png
options-raumbuch.png einstellungen-raumbuch.png
options-appearance.png einstellungen-erscheinungsbild.png
LIST
ls -1 "$HELP/bilder"
