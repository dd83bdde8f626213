# Fetching a Debian source package for a cross build (Windows, the page),
# shared by scripts/freetype.sh, scripts/giflib.sh and scripts/simavr.sh.
# Sourced, not run.
#
# debian_source PACKAGE UPSTREAM CACHE WHAT
#   puts Debian's source package PACKAGE (its .dsc and the files it names)
#   into CACHE/source, fetched with apt, which checks it against the
#   archive's signed index. Only upstream version UPSTREAM is accepted; a
#   newer Debian revision of it (a security update) replaces the cached one.
#   Where the archive cannot be reached, the cached source is used; without
#   one it says what is missing (WHAT: what cannot be built without it) and
#   exits. Sets DSC to the .dsc.
#
# debian_unpack WORK
#   unpacks DSC into WORK/source, its patches applied; on a failure it shows
#   dpkg-source's words and exits.

# The upstream version of a Debian version: no epoch, no revision, no +dfsg.
upstream_of() {
    local v=${1#*:}
    v=${v%-*}
    echo "${v%%+*}"
}

# The .dsc of PACKAGE in a folder (empty when none).
dsc_of() { ls "$2"/"$1"_*.dsc 2>/dev/null | head -n 1; }

# Fetches PACKAGE into CACHE/source. False when the archive cannot be
# reached; exits when it offers another upstream version.
fetch_debian_source() {
    local package=$1 upstream=$2 cache=$3
    local codename mirror work lists
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$codename" ] || { echo "$package: this is no Debian system (no VERSION_CODENAME)" >&2; return 1; }
    mirror=${KIV_DEBIAN_MIRROR:-http://deb.debian.org}
    work="$cache/apt"
    lists="$work/lists"
    mkdir -p "$lists/partial" "$work/cache/archives/partial"
    local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    cat > "$work/sources.list" <<SOURCES
deb-src [signed-by=$keyring] $mirror/debian $codename main
deb-src [signed-by=$keyring] $mirror/debian $codename-updates main
deb-src [signed-by=$keyring] $mirror/debian-security $codename-security main
SOURCES
    local options=(-o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=-
         -o "Dir::State::Lists=$lists" -o "Dir::Cache=$work/cache" -o Debug::NoLocking=1
         -o Acquire::Retries=1 -o Acquire::http::Timeout=20 -o APT::Sandbox::User=root)
    local apt=(apt-get -q "${options[@]}")
    "${apt[@]}" update > "$work/update.log" 2>&1 || return 1
    local version
    version=$(apt-cache "${options[@]}" showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -n 1)
    [ -n "$version" ] || return 1
    if [ "$(upstream_of "$version")" != "$upstream" ]; then
        echo "$package: Debian's source package $package is now $version, upstream" \
             "$(upstream_of "$version"); this project accepts $upstream only." >&2
        exit 1
    fi
    local current
    current=$(dsc_of "$package" "$cache/source")
    [ -n "$current" ] && [ "$(basename "$current")" = "${package}_${version#*:}.dsc" ] && return 0
    rm -rf "$cache/download" && mkdir -p "$cache/download"
    (cd "$cache/download" && "${apt[@]}" source --download-only "$package=$version" > ../source.log 2>&1) || return 1
    rm -rf "$cache/source" && mv "$cache/download" "$cache/source"
}

debian_source() {
    local package=$1 upstream=$2 cache=$3 what=$4
    mkdir -p "$cache"
    if ! fetch_debian_source "$package" "$upstream" "$cache"; then
        if [ -z "$(dsc_of "$package" "$cache/source")" ]; then
            cat >&2 <<MISSING
$package: the source of $package is missing.
  It is Debian's source package $package (upstream $upstream), which could not be fetched:
  $(tail -n 2 "$cache/apt/update.log" 2>/dev/null | tr '\n' ' ')
  Reach Debian's archive once (${KIV_DEBIAN_MIRROR:-http://deb.debian.org}, or set KIV_DEBIAN_MIRROR), or put
  ${package}_$upstream*.dsc with the files it names into $cache/source.
  Without it $what.
MISSING
            exit 1
        fi
        echo "$package: Debian's archive cannot be reached; building the cached $(basename "$(dsc_of "$package" "$cache/source")")"
    fi
    DSC=$(dsc_of "$package" "$cache/source")
}

debian_unpack() {
    local work=$1
    # The tarballs' checksums are checked against the .dsc here; the .dsc
    # itself was checked by apt against the archive's signed index.
    dpkg-source -q -x "$DSC" "$work/source" > "$work/unpack.log" 2>&1 || { cat "$work/unpack.log" >&2; exit 1; }
}
