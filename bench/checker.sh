#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# ormik-check's figures: its speed on a 100 MB test file against the program's own reader on the
# same file, what the verdict bands add on 50,000 questions, its time per byte at 1 GB against
# 1 MB (no cliff), its peak memory on 1 KB and 100 MB, what --points adds to the plain check on
# 50,000 questions in 100 MB (time and memory), and the highest peak memory over hostile inputs
# of 100 MB (random bytes, one line of tabs, one line of UTF-8 Cyrillic, one line of a million
# fields in UTF-8, quotes and line ends).
#   bench/checker.sh [--summary FILE]
# Builds its helpers in $ORMIK_BUILD_DIR (default build/); the files go to a fresh folder in
# $TMPDIR (default /tmp), which is removed on exit.
set -eu
top="$(cd "$(dirname "$0")/.." && pwd)"
name=checker
targets="ormik_bench_make_file ormik_bench_checker"
. "$top/bench/setup.sh"
make_file="$build/bench/ormik_bench_make_file"
bench="$build/bench/ormik_bench_checker"

value() {
    echo "$1" | sed -n "s/^$2=//p"
}

"$make_file" 1024 "$work/1k.tst"
"$make_file" 1000000 "$work/1m.tst"
"$make_file" 100000000 "$work/100m.tst"

speed="$("$bench" speed "$work/100m.tst")"
reader_s="$(value "$speed" reader_seconds)"
checker_s="$(value "$speed" checker_seconds)"
bytes="$(value "$speed" bytes)"

small="$("$bench" speed "$work/1m.tst")"
small_s="$(value "$small" checker_seconds)"
small_bytes="$(value "$small" bytes)"

# The 1 GB file only with room to spare.
large_s=""
need_kib=$((1048576 + 65536))
free_kib="$(df -Pk "$work" | awk 'NR == 2 { print $4 }')"
if [ "$free_kib" -ge "$need_kib" ]; then
    "$make_file" 1000000000 "$work/1g.tst"
    large="$("$bench" speed "$work/1g.tst")"
    large_s="$(value "$large" checker_seconds)"
    large_bytes="$(value "$large" bytes)"
    rm -f "$work/1g.tst"
fi

bands="$("$bench" bands 50000)"
plain_s="$(value "$bands" without_bands_seconds)"
banded_s="$(value "$bands" with_bands_seconds)"

peak_small="$(value "$("$bench" peak "$work/1k.tst")" peak_kib)"
peak_large="$(value "$("$bench" peak "$work/100m.tst")" peak_kib)"

# --points streams its table: against the plain check of the same file, in time and in memory.
"$bench" make-points "$work/points.tst" 50000 100000000
points="$("$bench" points "$work/points.tst")"
points_plain_s="$(value "$points" plain_seconds)"
points_s="$(value "$points" points_seconds)"
points_plain_kib="$(value "$("$bench" peak "$work/points.tst")" peak_kib)"
points_kib="$(value "$("$bench" peak-points "$work/points.tst")" peak_kib)"
rm -f "$work/points.tst"

# Hostile inputs: whatever the bytes, memory stays bounded.
hostile_kib=0
hostile() { # NAME PATTERN (printf format of the bytes repeated)
    printf "$2" >"$work/pattern"
    while [ "$(stat -c %s "$work/pattern")" -lt 1048576 ]; do
        cat "$work/pattern" "$work/pattern" >"$work/pattern2"
        mv "$work/pattern2" "$work/pattern"
    done
    : >"$work/$1.tst"
    i=0
    while [ $i -lt 100 ]; do
        cat "$work/pattern" >>"$work/$1.tst"
        i=$((i + 1))
    done
    kib="$(value "$("$bench" peak "$work/$1.tst")" peak_kib)"
    [ "$kib" -gt "$hostile_kib" ] && hostile_kib="$kib"
    rm -f "$work/$1.tst"
}
head -c 100000000 /dev/urandom >"$work/random.tst"
hostile_kib="$(value "$("$bench" peak "$work/random.tst")" peak_kib)"
rm -f "$work/random.tst"
hostile tabs '\t'
hostile cyrillic '\320\266\320\266\320\266\320\266'
hostile fields '\320\266,'
hostile quotes '"\n'

{
    awk -v b="$bytes" -v r="$reader_s" -v c="$checker_s" 'BEGIN {
        printf "checker_reader_bytes_per_second=%.0f\n", b / r
        printf "checker_bytes_per_second=%.0f\n", b / c
        printf "checker_ratio=%.3f\n", r / c
    }'
    awk -v b="$small_bytes" -v s="$small_s" 'BEGIN {
        printf "checker_1m_bytes_per_second=%.0f\n", b / s }'
    if [ -n "$large_s" ]; then
        awk -v b="$large_bytes" -v s="$large_s" -v sb="$small_bytes" -v ss="$small_s" 'BEGIN {
            printf "checker_1g_bytes_per_second=%.0f\n", b / s
            printf "checker_linearity=%.3f\n", (s / b) / (ss / sb)
        }'
    fi
    awk -v p="$plain_s" -v w="$banded_s" 'BEGIN {
        printf "checker_bands_added_percent=%.1f\n", (w / p - 1) * 100 }'
    echo "checker_peak_small_kib=$peak_small"
    echo "checker_peak_large_kib=$peak_large"
    echo "checker_peak_diff_kib=$((peak_large - peak_small))"
    awk -v p="$points_plain_s" -v t="$points_s" 'BEGIN {
        printf "checker_points_ratio=%.3f\n", t / p }'
    echo "checker_points_peak_diff_kib=$((points_kib - points_plain_kib))"
    echo "checker_hostile_peak_kib=$hostile_kib"
} >"$work/summary"
cat "$work/summary"
if [ -n "$summary" ]; then
    cp "$work/summary" "$summary"
fi
