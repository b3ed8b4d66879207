#!/bin/sh
# Renders the manual page the way man does at a terminal and as groff's
# default PostScript; any warning fails the check.
# Usage: check_man_page.sh PAGE
set -eu
page=$1
command -v groff >/dev/null || { echo "groff is not installed" >&2; exit 1; }
status=0
for device in ps utf8; do
    warnings=$(groff -ww -man -T"$device" -z "$page" 2>&1) || status=1
    if [ -n "$warnings" ]; then
        printf 'groff -T%s:\n%s\n' "$device" "$warnings" >&2
        status=1
    fi
done
exit $status
