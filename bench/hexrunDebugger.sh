#!/usr/bin/env bash
# hexrun under a debugger, against hexrun alone, and hexrun now against an
# earlier build of the project, in the same run (by default the last commit
# before the debugger; KIV_BASE_REV names another):
# - each game run for 60 s of the device's time (hexrun --seconds 60),
#   alone, then with avr-gdb attached over --gdb that sets a breakpoint the
#   game never reaches (avr-libc's handler of the interrupts it does not
#   use, __bad_interrupt) and continues to the end: the whole of it timed,
#   avr-gdb's own start and connection too;
# - the same runs with no --gdb on the earlier build, whose screens must be
#   the same.
# Each is the median of 5 timed runs, taken in turn (bench/alternate.py's
# way: base, new, attached, base, ...). Writes bench/hexrunDebugger-results.md.
#   bash bench/hexrunDebugger.sh
# KIV_BENCH_BUILD names another build folder than build-bench.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"
need_build_packages
need_packages python3 gcc-avr avr-libc gdb-avr libdw-dev libelf-dev libgtest-dev
BIN=${KIV_BENCH_BUILD:-$ROOT/build-bench}
BASE_REV=${KIV_BASE_REV:-71066de}
configure_and_build "$BIN" -DKIV_TESTS=ON --target hexrun test_games >/dev/null
BASE_SRC="$BIN/base-source"
BASE="$BIN/base-build"
if [ "$(git -C "$BASE_SRC" rev-parse HEAD 2>/dev/null)" != "$(git -C "$ROOT" rev-parse "$BASE_REV")" ]; then
    rm -rf "$BASE_SRC"
    git -C "$ROOT" worktree prune
    git -C "$ROOT" worktree add --detach -f "$BASE_SRC" "$BASE_REV" >/dev/null
fi
cmake -S "$BASE_SRC" -B "$BASE" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_TESTS=OFF >/dev/null
cmake --build "$BASE" -j "$(nproc)" --target hexrun >/dev/null
WORK="$BIN/debugger-bench"
rm -rf "$WORK" && mkdir -p "$WORK"
python3 "$ROOT/bench/hexrunDebugger.py" "$BASE/hexrun/hexrun" "$BIN/hexrun/hexrun" "$(command -v avr-gdb)" \
    "$BIN/tests/games" "$WORK" "$ROOT/bench/hexrunDebugger-results.md" "$BASE_REV" "$(nproc)"
