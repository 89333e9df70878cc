#!/usr/bin/env bash
# Makes the README's picture of the Longley workbook: runs the headless Calc
# test, keeps the workbook it saved and has a headless Calc draw it as PNG.
#
#   bindings/calc/picture.sh [LIBRARY]     (build/native/bin/libvantrel_ge.so)
#
# Needs Calc's PNG export (libreoffice-draw-nogui) and python3-pil.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repository="$(cd "$here/../.." && pwd)"
library="$(realpath "${1:-$repository/build/native/bin/libvantrel_ge.so}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
VANTREL_GE_LIBRARY="$library" VANTREL_CALC_KEEP="$work" PYTHONDONTWRITEBYTECODE=1 \
  /usr/bin/python3 -m pytest -q -p no:cacheprovider "$repository/tests/bindings/calc" >/dev/null
env -u DISPLAY soffice --headless --norestore -env:UserInstallation="file://$work/profile" \
  --convert-to png:calc_png_Export --outdir "$work" "$work/longley.ods" >/dev/null
# The page cut down to what is printed on it above the footer, with a margin.
/usr/bin/python3 - "$work/longley.png" "$here/longley-sheet.png" <<'PY'
import sys
from PIL import Image, ImageOps
page = Image.open(sys.argv[1]).convert("RGB")
body = page.crop((0, 0, page.width, int(page.height * 0.9)))
left, top, right, bottom = ImageOps.invert(body.convert("L")).getbbox()
page.crop((max(left - 12, 0), max(top - 12, 0), right + 12, bottom + 12)).save(sys.argv[2])
PY
echo "wrote $here/longley-sheet.png"
