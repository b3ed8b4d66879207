#!/usr/bin/env bash
# Prints the bundled sample with Ghostscript into PNG pictures, one per sheet:
# OUT/sample-portrait-N.png, sample-landscape-N.png, sample-compressed-N.png,
# a build listing whose long lines wrap: OUT/listing-N.png, the same as a
# structured job with a header on each sheet (/H, on PAPER): OUT/header-N.png,
# and a UTF-8 listing laid out with tabs, printed with /U /T: OUT/names-N.png.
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
cp "$here/sample.txt" "$here/names.txt" "$work/"

# A build log: compiler command lines far wider than the paper.
flags='-std=c++20 -O2 -g -Wall -Wextra -Werror -Wpedantic -Wconversion -Wshadow'
{
  echo '[1/4] Building CXX object job/CMakeFiles/vantrel_job.dir/job_writer.cpp.o'
  echo "/usr/bin/c++ -DNDEBUG -I/home/ana/src/vantrel/job -I/home/ana/src/vantrel/options $flags -MD -MT job/CMakeFiles/vantrel_job.dir/job_writer.cpp.o -MF job/CMakeFiles/vantrel_job.dir/job_writer.cpp.o.d -o job/CMakeFiles/vantrel_job.dir/job_writer.cpp.o -c /home/ana/src/vantrel/job/job_writer.cpp"
  echo '[2/4] Building CXX object app/CMakeFiles/vantrel.dir/main.cpp.o'
  echo "/usr/bin/c++ -DNDEBUG -I/home/ana/src/vantrel/app $flags -o app/CMakeFiles/vantrel.dir/main.cpp.o -c /home/ana/src/vantrel/app/main.cpp"
  echo '[3/4] Linking CXX executable vantrel'
  echo '[4/4] Generating POSTSCRI.DLD'
  echo
  printf '%-12s%-44s%s\n' Status Package Version
  for p in libc6 libstdc++6 ghostscript poppler-utils cups-client; do
    printf '%-12s%-44s%s\n' installed "$p:amd64" 12.2.0-14
  done
  echo 'Upgrade: libc6:amd64 (2.36-9+deb12u8, 2.36-9+deb12u9), libc-bin:amd64' \
    '(2.36-9+deb12u8, 2.36-9+deb12u9), libgs10:amd64 (10.0.0~dfsg-11+deb12u5,' \
    '10.0.0~dfsg-11+deb12u6), ghostscript:amd64 (10.0.0~dfsg-11+deb12u5, 10.0.0~dfsg-11+deb12u6)'
} >"$work/listing.txt"

# At each showpage, before the sheet leaves: stroke the edge of the page.
frame='<< /EndPage { exch pop dup 0 eq { gsave initgraphics 0.6 setgray 2 setlinewidth
  clippath stroke grestore } if 2 ne } bind >> setpagedevice'

render() {  # input, style, then the switches
  local input=$1 style=$2
  shift 2
  (cd "$work" && "$vantrel" "$input.txt" "$style.ps" "$@" >/dev/null)
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pnggray -r"$dpi" \
     -dTextAlphaBits=4 -dGraphicsAlphaBits=4 \
     -sPAPERSIZE="$paper" -dFIXEDMEDIA \
     -sOutputFile="$out/$style-%d.png" \
     -c "$frame" -f "$work/$style.ps"
}

render sample sample-portrait
render sample sample-landscape /L
render sample sample-compressed /C
render listing listing
render listing header /H "M=$paper"
render names names /U /T
ls "$out"/sample-*.png "$out"/listing-*.png "$out"/header-*.png "$out"/names-*.png
