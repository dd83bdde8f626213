#!/usr/bin/env bash
# Prepares the source of simavr's simulator, with the display's chip (the
# ATmega32U4) as its only core, for every build of the programs (this
# machine's, Windows, the page, the sanitized one): Debian's source package,
# fetched with apt (which checks it against the archive's signed index), its
# patches applied by dpkg-source, then ours (device/simavr/*.patch, each
# saying what it fixes). The build compiles it with its own compiler and
# flags (device/CMakeLists.txt runs this script when it configures).
#   bash scripts/simavr.sh DIR
# puts into DIR: source/sim and source/cores (the C files), include/simavr/
# (the headers, with the two that simavr's Makefile writes) and simavr's
# licence in share/doc/simavr. The source package is kept in the cache
# folder ($KIV_CACHE, else $XDG_CACHE_HOME/kivtools, else ~/.cache/kivtools),
# so a later build works offline.
set -euo pipefail

# The one upstream version of simavr this project accepts.
SIMAVR_UPSTREAM=1.6

ROOT=$(cd "$(dirname "$0")/.." && pwd)
PREFIX=$(mkdir -p "$1" && cd "$1" && pwd)
CACHE=${KIV_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kivtools}/simavr
PATCHES=("$ROOT"/device/simavr/*.patch)

source "$ROOT/scripts/debianSource.sh"
debian_source simavr "$SIMAVR_UPSTREAM" "$CACHE" "hexrun cannot be built"

# What the source is made from: the source package, our patches and this
# script.
BUILT_FROM="$(basename "$DSC") $(cat "$0" "${PATCHES[@]}" | sha256sum | cut -c1-16)"
if [ "$(cat "$PREFIX/built-from" 2>/dev/null)" = "$BUILT_FROM" ]; then
    exit 0
fi
echo "simavr: preparing $(basename "$DSC") with ${#PATCHES[@]} patches of ours"
WORK="$PREFIX/work"
rm -rf "$WORK" "$PREFIX/source" "$PREFIX/include" "$PREFIX/built-from"
mkdir -p "$WORK" "$PREFIX/source" "$PREFIX/include/simavr" "$PREFIX/share/doc/simavr"
debian_unpack "$WORK"
for patch in "${PATCHES[@]}"; do
    patch -d "$WORK/source" -p1 --quiet --no-backup-if-mismatch < "$patch" ||
        { echo "simavr: $(basename "$patch") does not apply" >&2; exit 1; }
done
SIM="$WORK/source/simavr"
mv "$SIM/sim" "$SIM/cores" "$PREFIX/source/"

# The headers, and the two that simavr's Makefile writes: which cores there
# are (the one chip), and their list.
INCLUDE="$PREFIX/include/simavr"
cp "$PREFIX"/source/sim/*.h "$INCLUDE/"
cp -r "$PREFIX/source/sim/avr" "$INCLUDE/"
cat > "$INCLUDE/sim_core_config.h" <<CONFIG
#ifndef __SIM_CORE_CONFIG_H__
#define __SIM_CORE_CONFIG_H__
#define CONFIG_SIMAVR_VERSION "$SIMAVR_UPSTREAM"
#define CONFIG_MEGA32U4 1
#endif
CONFIG
cat > "$INCLUDE/sim_core_decl.h" <<DECL
#ifndef __SIM_CORE_DECL_H__
#define __SIM_CORE_DECL_H__
#include "sim_core_config.h"
extern avr_kind_t mega32u4;
extern avr_kind_t * avr_kind[];
#ifdef AVR_KIND_DECL
avr_kind_t * avr_kind[] = {
	&mega32u4,
	NULL
};
#endif
#endif
DECL
cp "$WORK/source/COPYING" "$PREFIX/share/doc/simavr/COPYING"
cp "$WORK/source/debian/copyright" "$PREFIX/share/doc/simavr/copyright"
rm -rf "$WORK"
echo "$BUILT_FROM" > "$PREFIX/built-from"
