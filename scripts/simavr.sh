#!/usr/bin/env bash
# Builds simavr's simulator, with the display's chip (the ATmega32U4) as its
# only core, for the Windows build and for the page, from the source Debian
# builds its own simavr from: Debian's source package, fetched with apt
# (which checks it against the archive's signed index), its patches applied
# by dpkg-source, then cross-compiled (mingw-w64 for Windows, emscripten for
# WebAssembly) as a static library. The chip's register names come from
# avr-libc's headers, as in Debian's own build.
#   bash scripts/simavr.sh PREFIX [windows|web]
# installs it into PREFIX (windows unless told): include/simavr/, lib/libsimavr.a
# and its licence in share/doc/simavr. The source is kept in the cache
# folder ($KIV_CACHE, else $XDG_CACHE_HOME/kivtools, else ~/.cache/kivtools),
# so a later build works offline.
set -euo pipefail

# The one upstream version of simavr this project accepts.
SIMAVR_UPSTREAM=1.6

ROOT=$(cd "$(dirname "$0")/.." && pwd)
PREFIX=$(mkdir -p "$1" && cd "$1" && pwd)
TARGET=${2:-windows}
case $TARGET in
    windows) CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar ;;
    web) CC=emcc AR=emar ;;
    *) echo "simavr: no such target: $TARGET (windows or web)" >&2; exit 2 ;;
esac
AVR_INCLUDE=/usr/lib/avr/include
[ -f "$AVR_INCLUDE/avr/iom32u4.h" ] || { echo "simavr: avr-libc's headers are missing (Debian: avr-libc)" >&2; exit 1; }
CACHE=${KIV_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kivtools}/simavr

source "$ROOT/scripts/debianSource.sh"
debian_source simavr "$SIMAVR_UPSTREAM" "$CACHE" "hexrun cannot be built for $TARGET"

# What the library is built from: the source package and this script.
BUILT_FROM="$(basename "$DSC") $(sha256sum < "$0" | cut -c1-16)"
if [ "$(cat "$PREFIX/built-from" 2>/dev/null)" = "$BUILT_FROM" ] && [ -f "$PREFIX/lib/libsimavr.a" ]; then
    exit 0
fi
echo "simavr: building $(basename "$DSC") for $TARGET"
WORK="$PREFIX/build"
rm -rf "$WORK" "$PREFIX/include/simavr" && mkdir -p "$WORK/objects" "$PREFIX/include/simavr" "$PREFIX/lib" "$PREFIX/share/doc/simavr"
dpkg-source -q -x "$DSC" "$WORK/source" > "$WORK/unpack.log" 2>&1 || { cat "$WORK/unpack.log" >&2; exit 1; }
SIM="$WORK/source/simavr"

# The headers, and the two that simavr's Makefile writes: which cores there
# are (the one chip), and their list.
INCLUDE="$PREFIX/include/simavr"
cp "$SIM"/sim/*.h "$INCLUDE/"
cp -r "$SIM/sim/avr" "$INCLUDE/"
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

sources=(avr_acomp avr_adc avr_eeprom avr_extint avr_flash avr_ioport avr_spi avr_timer avr_twi avr_uart
         avr_usb avr_watchdog sim_avr sim_cmds sim_core sim_cycle_timers sim_gdb sim_hex sim_interrupts sim_io
         sim_irq sim_utils sim_vcd_file)
objects=()
for name in "${sources[@]}"; do
    "$CC" -std=gnu99 -O2 -w -c -I"$INCLUDE" -I"$SIM/sim" "$SIM/sim/$name.c" -o "$WORK/objects/$name.o"
    objects+=("$WORK/objects/$name.o")
done
"$CC" -std=gnu99 -O2 -w -c -I"$INCLUDE" -I"$SIM/sim" -I"$SIM/cores" -isystem "$AVR_INCLUDE" \
    "$SIM/cores/sim_mega32u4.c" -o "$WORK/objects/sim_mega32u4.o"
objects+=("$WORK/objects/sim_mega32u4.o")
if [ "$TARGET" = windows ]; then
    # strsep(), which simavr's text parsing uses, is not in the Windows C
    # library: the BSD function, as its manual describes it.
    cat > "$WORK/strsep.c" <<'STRSEP'
#include <string.h>
char *strsep(char **text, const char *delimiters)
{
	char *start = *text;
	if (start == NULL)
		return NULL;
	char *end = start + strcspn(start, delimiters);
	if (*end) {
		*end = '\0';
		*text = end + 1;
	} else {
		*text = NULL;
	}
	return start;
}
STRSEP
    "$CC" -std=gnu99 -O2 -c "$WORK/strsep.c" -o "$WORK/objects/strsep.o"
    objects+=("$WORK/objects/strsep.o")
fi
rm -f "$PREFIX/lib/libsimavr.a"
"$AR" rcs "$PREFIX/lib/libsimavr.a" "${objects[@]}"
cp "$WORK/source/COPYING" "$PREFIX/share/doc/simavr/COPYING"
cp "$WORK/source/debian/copyright" "$PREFIX/share/doc/simavr/copyright"
echo "$BUILT_FROM" > "$PREFIX/built-from"
rm -rf "$WORK"
