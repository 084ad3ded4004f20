#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Rebuilds the sample tests from their UTF-8 sources: examples/src/<name>.txt
# becomes examples/<name>.tst in Windows-1251 with CR LF line ends, the form
# the program reads. Safe to run repeatedly; sources may use LF or CR LF.
set -eu

here=$(cd "$(dirname "$0")" && pwd)

for src in "$here"/src/*.txt; do
    [ -e "$src" ] || continue
    name=$(basename "$src" .txt)
    out="$here/$name.tst"
    tmp="$out.tmp"
    # iconv without //TRANSLIT fails on any character cp1251 lacks, so a bad
    # character stops the build instead of turning into a question mark.
    # Two steps rather than a pipe: plain sh would hide a failing iconv.
    if ! iconv -f UTF-8 -t CP1251 "$src" >"$tmp"; then
        rm -f "$tmp"
        echo "build.sh: cannot convert $src" >&2
        exit 1
    fi
    LC_ALL=C awk '{ sub(/\r$/, ""); printf "%s\r\n", $0 }' "$tmp" >"$out"
    rm -f "$tmp"
    echo "$out"
done
