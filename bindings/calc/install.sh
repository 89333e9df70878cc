#!/usr/bin/env bash
# Installs the Calc macros where LibreOffice finds them: VantrelCalc.py in
# the profile's Scripts/python, and beside it in pythonpath/ the sheet module,
# the vantrel_ge package and the library with its engine.
#
#   bindings/calc/install.sh [--profile USER_FOLDER] [--library LIBRARY]
#
# USER_FOLDER: the profile's user folder (~/.config/libreoffice/4/user by
# default); LIBRARY: the bridge to copy (build/native/bin/libvantrel_ge.so by
# default), whose engine libmtengrt.so is taken from the same folder.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repository="$(cd "$here/../.." && pwd)"
profile="$HOME/.config/libreoffice/4/user"
library="$repository/build/native/bin/libvantrel_ge.so"
while (($# > 0)); do
  case "$1" in
    --profile) profile="$2"; shift 2 ;;
    --library) library="$2"; shift 2 ;;
    *) echo "usage: $0 [--profile USER_FOLDER] [--library LIBRARY]" >&2; exit 2 ;;
  esac
done
engine="$(dirname "$library")/libmtengrt.so"
for file in "$library" "$engine"; do
  [[ -f "$file" ]] || { echo "$0: no $file (build the library first)" >&2; exit 1; }
done

scripts="$profile/Scripts/python"
package="$scripts/pythonpath/vantrel_ge"
mkdir -p "$package"
rm -f "$package"/*.py
cp "$here/VantrelCalc.py" "$scripts/"
cp "$here/vantrel_sheet.py" "$scripts/pythonpath/"
cp "$repository"/bindings/python/vantrel_ge/*.py "$package/"
cp "$library" "$engine" "$package/"
echo "installed the Vantrel macros in $scripts"
