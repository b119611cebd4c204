#!/bin/sh
# Installs every Debian package that the build and the tests need.
# Safe to run again; prints little unless something fails.
set -eu

PACKAGES="
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-l10n-tools qt6-translations-l10n
  libsqlite3-dev sqlite3 sqlfluff
  unixodbc unixodbc-dev libsqliteodbc odbc-postgresql tdsodbc postgresql
  libxml2-dev zlib1g-dev libssl-dev openssl libarchive-dev zip unzip
  python3 util-linux gzip xdg-user-dirs xdg-utils dbus-daemon
  fp-compiler
  lhasa libarchive-tools jlha-utils clang-14 libclang-rt-14-dev
  xvfb xauth xclip fonts-dejavu-core fonts-liberation2
  unrtf libreoffice-writer-nogui
  poppler-utils qpdf
  libxlsxwriter-dev python3-openpyxl python3-pypdf libreoffice-calc-nogui
  libfreexl-dev xlsx2csv
  desktop-file-utils appstream dpkg-dev file
  polkitd libxml2-utils python3-debian
"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  # shellcheck disable=SC2086
  $SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
