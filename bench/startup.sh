#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up time (process start to the first paint) and peak resident memory of build/ormik against
# a plain Qt program with one widget and a label, run alternately on one bare Xvfb display in one
# session bus, each run with a fresh runtime folder, all started in examples/: the program alone,
# with a test opened at start (stress.tst), and with --edit, timed to the editor's first paint
# and on to its first findings. The runtime folders lie in turn on tmpfs (/dev/shm, as a
# desktop's /run/user/UID is) and on disk (in the build folder): the single-instance guard's lock
# file is synced to its file system.
#   bench/startup.sh [--runs N] [--summary FILE]
# Builds what it needs in $ORMIK_BUILD_DIR (default build/). Needs Xvfb and dbus-run-session.
set -eu
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORMIK_BUILD_DIR:-$top/build}"
runs=51
summary=""
while [ $# -gt 0 ]; do
    case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --summary) summary="$2"; shift 2 ;;
    *) echo "usage: bench/startup.sh [--runs N] [--summary FILE]" >&2; exit 2 ;;
    esac
done

for tool in Xvfb dbus-run-session; do
    if ! command -v "$tool" >/dev/null; then
        echo "startup.sh: $tool is missing (scripts/deps --test installs it)" >&2
        exit 1
    fi
done
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target ormik ormik_bench_baseline ormik_bench_startup \
    >/dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/ormik-startup.XXXXXX")"
on_disk="$(mktemp -d "$build/startup-runtime.XXXXXX")"
xvfb=""
cleanup() {
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$work" "$on_disk"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Xvfb picks a free display itself and writes its number once it accepts connections.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
tries=0
while [ ! -s "$work/display" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ] || ! kill -0 "$xvfb" 2>/dev/null; then
        echo "startup.sh: Xvfb did not start: $(cat "$work/xvfb.log")" >&2
        exit 1
    fi
    sleep 0.1
done
display=":$(head -n 1 "$work/display")"

# The probes are pixels of the screen that each window paints in its own colour: for the main
# window (at 181, 63) its background below the step button, the step button's face and the title
# button on the tab; for the baseline, which stands in the same place in the same colour, its
# background at the same pixel. The editor stands at (120, 350) on this screen without a window
# manager, over the main window's lower part: its painted window is the selected first question
# in its list and its grey beside the menus. Its findings are the first black pixel of their text
# in the findings list («Замечаний нет.» for a new test), found by one run first, for where the
# text starts depends on the fonts. --dump of the probe shows the screens they were read from.
ormik_probes="481:581=ffe0c0,351:543=ffc0ff,631:253=ff0000"
baseline_probes="481:581=ffe0c0"
editor_probes="300:398=308cc6,700:357=efefef"

# Both kinds of runtime folder, where this machine has them.
runtimes=""
if [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ] && [ -w /dev/shm ]; then
    runtimes="--runtime tmpfs=/dev/shm"
else
    echo "startup.sh: no tmpfs at /dev/shm; the runtime folder is measured on disk only" >&2
fi
if [ "$(stat -f -c %T "$on_disk")" != tmpfs ]; then
    runtimes="$runtimes --runtime disk=$on_disk"
else
    echo "startup.sh: the build folder is on tmpfs; the runtime folder is measured there only" >&2
    runtimes="$runtimes --runtime tmpfs=$on_disk"
fi

# The programs start in examples/, as someone who tries the program with its sample tests does;
# the chooser is not opened at start, so the folder's listing is not in the figures. The session
# bus and the accessibility bus it starts get a runtime folder of their own; each run gets a
# fresh one.
mkdir -m 700 "$work/session"
cd "$top/examples"
findings_probes="$(XDG_RUNTIME_DIR="$work/session" DISPLAY="$display" dbus-run-session -- \
    "$build/bench/ormik_bench_startup" --locate editor 000000 815:699:250:18 \
    editor "$build/ormik" "$editor_probes" --with editor --edit 2>"$work/locate")" || {
    cat "$work/locate" >&2
    exit 1
}
XDG_RUNTIME_DIR="$work/session" DISPLAY="$display" dbus-run-session -- \
    "$build/bench/ormik_bench_startup" --runs "$runs" --summary "$work/figures" $runtimes \
    ormik "$build/ormik" "$ormik_probes" \
    opened "$build/ormik" "$ormik_probes" --with opened stress.tst \
    editor "$build/ormik" "$editor_probes" --with editor --edit \
    --then findings editor "$findings_probes" \
    baseline "$build/bench/ormik_bench_baseline" "$baseline_probes" 2>"$work/runs" || {
    cat "$work/runs" >&2
    exit 1
}
grep -v 'dbus-daemon' "$work/runs" >&2 || true
if [ -n "$summary" ]; then
    cp "$work/figures" "$summary"
fi
