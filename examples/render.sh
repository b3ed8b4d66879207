#!/usr/bin/env bash
# Prints the bundled sample with Ghostscript into PNG pictures, one per sheet:
# OUT/sample-portrait-N.png, sample-landscape-N.png, sample-compressed-N.png.
# A thin grey frame marks the edge of the paper.
# Usage: bash examples/render.sh [VANTREL [OUT [PAPER [DPI]]]]
#   VANTREL  the program (default build/vantrel), OUT the folder (default
#   render), PAPER a Ghostscript paper name (default letter), DPI (default 75)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
vantrel=$(realpath "${1:-$here/../build/vantrel}")
out=${2:-render}
paper=${3:-letter}
dpi=${4:-75}
command -v gs >/dev/null || { echo "gs not found: install the package ghostscript" >&2; exit 1; }

mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/sample.txt" "$work/sample.txt"

# At each showpage, before the sheet leaves: stroke the edge of the page.
frame='<< /EndPage { exch pop dup 0 eq { gsave initgraphics 0.6 setgray 2 setlinewidth
  clippath stroke grestore } if 2 ne } bind >> setpagedevice'

render() {  # style, then the switches
  local style=$1
  shift
  (cd "$work" && "$vantrel" sample.txt "$style.ps" "$@" >/dev/null)
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pnggray -r"$dpi" \
     -dTextAlphaBits=4 -dGraphicsAlphaBits=4 \
     -sPAPERSIZE="$paper" -dFIXEDMEDIA \
     -sOutputFile="$out/sample-$style-%d.png" \
     -c "$frame" -f "$work/$style.ps"
}

render portrait
render landscape /L
render compressed /C
ls "$out"/sample-*.png
