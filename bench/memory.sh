#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Peak resident memory of reading a 1 KB and a 1 GB generated test file record by record; the
# reader streams, so the two must lie within 10 MB of each other. Also the time of reading the
# 1 GB file against read() and memchr over it.
#   bench/memory.sh [--summary FILE]
# Builds its two helpers in $ORMIK_BUILD_DIR (default build/). The files go to a fresh folder in
# $TMPDIR (default /tmp), which is removed on exit.
set -eu
top="$(cd "$(dirname "$0")/.." && pwd)"
small=1024
large=1073741824
target_kib=10240

name=memory
targets="ormik_bench_make_file ormik_bench_read_file"
. "$top/bench/setup.sh"
make_file="$build/bench/ormik_bench_make_file"
read_file="$build/bench/ormik_bench_read_file"

# The 1 GB file with room to spare: a full disk would make the figure meaningless.
need_kib=$((large / 1024 + 65536))
free_kib="$(df -Pk "$work" | awk 'NR == 2 { print $4 }')"
if [ "$free_kib" -lt "$need_kib" ]; then
    echo "memory.sh: $work has $((free_kib / 1024)) MiB free, needs $((need_kib / 1024)) MiB" >&2
    exit 1
fi

# Sets peak_kib to the peak resident memory in KiB of reading one file, after checking that it was
# read to its end: every generated file ends with the result and verdict records. Also sets
# seconds, the time the reading took.
read_peak() {
    out="$("$read_file" "$1")"
    records="$(echo "$out" | sed -n 's/.*records=\([0-9]*\).*/\1/p')"
    peak_kib="$(echo "$out" | sed -n 's/.*peak_kib=\([0-9]*\).*/\1/p')"
    seconds="$(echo "$out" | sed -n 's/.*seconds=\([0-9.]*\).*/\1/p')"
    if [ -z "$records" ] || [ "$records" -lt 2 ] || [ -z "$peak_kib" ]; then
        echo "memory.sh: reading $1 gave: $out" >&2
        exit 1
    fi
}

"$make_file" "$small" "$work/small.tst"
"$make_file" "$large" "$work/large.tst"
read_peak "$work/small.tst"
small_kib="$peak_kib"
read_peak "$work/large.tst"
large_kib="$peak_kib"
diff_kib=$((large_kib - small_kib))

# The time of reading the 1 GB file record by record, fields taken, against read() and a memchr
# line split over it; both from the page cache, the best of three runs each.
best_reader=""
best_memchr=""
for _ in 1 2 3; do
    read_peak "$work/large.tst"
    memchr="$("$read_file" --memchr "$work/large.tst" | sed -n 's/.*seconds=\([0-9.]*\).*/\1/p')"
    best_reader="$(awk -v a="$seconds" -v b="${best_reader:-$seconds}" 'BEGIN { print (a < b) ? a : b }')"
    best_memchr="$(awk -v a="$memchr" -v b="${best_memchr:-$memchr}" 'BEGIN { print (a < b) ? a : b }')"
done
file_ratio="$(awk -v r="$best_reader" -v m="$best_memchr" 'BEGIN { print r / m }')"

printf 'peak resident memory, 1 KB test file: %s KiB\n' "$small_kib"
printf 'peak resident memory, 1 GB test file: %s KiB\n' "$large_kib"
printf 'difference: %s KiB (target: within %s KiB)\n' "$diff_kib" "$target_kib"
printf '1 GB file: reader %s s, read()+memchr %s s, %.2f times (target: at most 4)\n' \
    "$best_reader" "$best_memchr" "$file_ratio"
if [ -n "$summary" ]; then
    {
        echo "memory_small_kib=$small_kib"
        echo "memory_large_kib=$large_kib"
        echo "memory_diff_kib=$diff_kib"
        echo "file_reader_seconds=$best_reader"
        echo "file_memchr_seconds=$best_memchr"
        echo "file_reader_ratio=$file_ratio"
    } >"$summary"
fi
