# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the benchmark scripts, after they set $top: reads --summary FILE into $summary,
# builds the targets named in $targets in $ORMIK_BUILD_DIR (default build/, configured if need
# be), and makes a fresh folder $work in $TMPDIR (default /tmp) named after $name, removed on exit.
build="${ORMIK_BUILD_DIR:-$top/build}"
summary=""
if [ "${1:-}" = "--summary" ]; then
    summary="$2"
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# shellcheck disable=SC2086
cmake --build "$build" -j"$(nproc)" --target $targets >/dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/ormik-$name.XXXXXX")"
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
