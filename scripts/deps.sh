# Shared set-up for the README's commands: installs the Debian packages the
# build needs that the machine lacks. Sourced, not run.

# need_packages PKG... : installs those of PKG that are not installed yet.
need_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing Debian packages: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq || true
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
}

# The packages every build needs.
need_build_packages() {
    need_packages g++ gcc cmake ninja-build libstb-dev libfreetype-dev libgif-dev libdw-dev libelf-dev dpkg-dev avr-libc
}

# configure_and_build DIR [CMAKE ARGS...] [--target TARGET...]
# Ninja, unless GENERATOR=default asks for CMake's own default generator.
configure_and_build() {
    local dir=$1 args=() targets=() generator=(-G Ninja)
    shift
    while [ $# -gt 0 ] && [ "$1" != --target ]; do args+=("$1"); shift; done
    [ $# -gt 0 ] && shift && targets=(--target "$@")
    [ "${GENERATOR:-}" = default ] && generator=()
    cmake -S "$ROOT" -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release "${args[@]}" >/dev/null
    cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
}

# The Windows build in build-windows: mingw-w64, FreeType and giflib built
# from Debian's source packages for fontstrip.exe and hexrun.exe (simavr,
# for hexrun.exe and cardmake.exe, is prepared by the build itself).
build_windows() {
    need_packages g++-mingw-w64-x86-64-posix dpkg-dev avr-libc
    bash "$ROOT/scripts/freetype.sh" "$ROOT/build-windows/freetype" windows
    bash "$ROOT/scripts/giflib.sh" "$ROOT/build-windows/giflib" windows
    configure_and_build "$ROOT/build-windows" -DKIV_TESTS=OFF \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" "$@"
}
