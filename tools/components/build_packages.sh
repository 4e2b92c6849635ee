#!/usr/bin/env bash
# Usage: tools/components/build_packages.sh ARCH DESTINATION [STAGE]
# Cross-builds the libraries behind our components from Debian's source packages, once per package version and recipe,
# into a cache that every checkout shares, and copies the result (include, lib, bin) into DESTINATION and the DLLs
# into STAGE.
# ARCH is x86_64 or i686. VARNELO_JOBS limits the parallel jobs.
set -euo pipefail
arch=${1:?usage: build_packages.sh ARCH DESTINATION}
destination=${2:?usage: build_packages.sh ARCH DESTINATION}
here=$(cd "$(dirname "$0")" && pwd)
jobs=${VARNELO_JOBS:-3}
host=$arch-w64-mingw32
cache=${XDG_CACHE_HOME:-$HOME/.cache}/varnelo/components/$arch
mkdir -p "$cache"

# The newest version of a source package that the sources offer.
source_version() {
    apt-cache showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -n 1
}

# Unpacks the source package into the current folder and enters it. Where the archive has lost a package's Debian part
# but still serves its original tarball, which apt checked against the signed index as it fetched it, the tarball
# alone serves a recipe that needs nothing of Debian's packaging.
unpack_source() {
    if ! apt-get source -q --only-source "$1=$2" >/dev/null 2>&1; then
        local upstream=${2#*:}
        upstream=${upstream%-*}
        local tarball
        tarball=$(find . -maxdepth 1 -name "$1_$upstream.orig.tar.*" | head -n 1)
        if [[ -z $tarball ]]; then
            apt-get source -q --only-source "$1=$2" >&2
            exit 1
        fi
        echo "Only the original sources of $1 $2 could be fetched; building from them" >&2
        tar xf "$tarball"
    fi
    cd "$(find . -maxdepth 1 -mindepth 1 -type d \( -name "$1-*" -o -name "$1_*" \) | head -n 1)"
}

# The key of a recipe (the file RECIPE) and the installed folders it links: the recipe's text, then the folders' names
# (without the cache's place), one a line. A package without dependencies keeps the key of its recipe alone.
package_key() {
    local dependencies=("${@:2}")
    {
        cat "$1"
        if ((${#dependencies[@]})); then printf '%s\n' "${dependencies[@]##*/}"; fi
    } | sha256sum | cut -c1-12
}

# Usage: build_package PACKAGE [DEPENDENCY...], where each DEPENDENCY is the installed folder of a package it links.
# Builds PACKAGE with the function build_PACKAGE from packages/PACKAGE.sh into the cache, unless it is there already.
# Prints the installed folder. The key holds the version, the recipe with every option it gives, and the folders of the
# dependencies (whose names hold their own versions and keys), so a changed recipe or dependency builds anew.
build_package() {
    local package=$1 version recipe key prefix work
    version=$(source_version "$package")
    [[ -n $version ]] || { echo "No source package $package: scripts/setup adds the source lines." >&2; exit 1; }
    recipe=$here/packages/$package.sh
    key=$(package_key "$recipe" "${@:2}")
    prefix=$cache/$package-${version//:/_}-$key
    if [[ ! -f $prefix/.complete ]]; then
        exec 8>"$cache/.lock-$package"
        flock 8
        if [[ ! -f $prefix/.complete ]]; then
            echo "Building $package $version for $arch (once; cached in $cache)" >&2
            local start=$SECONDS
            work=$(mktemp -d "$cache/work-$package.XXXXXX")
            rm -rf "$prefix"
            (
                cd "$work"
                unpack_source "$package" "$version"
                # A shell of its own, so that the recipe stops at its first failing step.
                bash -euo pipefail -c 'source "$1"; "build_$2" "$3"' recipe "$recipe" "$package" "$prefix" \
                    >"$work/log" 2>&1 || { tail -n 40 "$work/log" >&2; exit 1; }
            ) || { rm -rf "$work"; exit 1; }  # A failed build leaves nothing in the shared cache.
            rm -rf "$work"
            touch "$prefix/.complete"
            echo "Built $package $version in $((SECONDS - start)) s" >&2
        fi
        exec 8>&-
    fi
    echo "$prefix"
}

export host jobs arch
lame=$(build_package lame)
x264=$(build_package x264)
amr=$(build_package opencore-amr)
vpx=$(build_package libvpx)
ogg=$(build_package libogg)
export ogg
# Theora's encoder writes through Ogg's library, so a new one of those builds it anew.
theora=$(build_package libtheora "$ogg")
export lame x264 amr vpx theora
# FFmpeg links the encoders' libraries, so a new one of those builds it anew. The recipe, and so every option it gives
# FFmpeg's configuration, is part of the key too.
ffmpeg=$(build_package ffmpeg "$lame" "$x264" "$amr" "$vpx" "$theora")
pgf=$(build_package libpgf)
dcraw=$(build_package dcraw)

rm -rf "$destination.new"
mkdir -p "$destination.new"
for prefix in "$lame" "$x264" "$amr" "$vpx" "$ogg" "$theora" "$ffmpeg" "$pgf" "$dcraw"; do
    cp -a "$prefix/." "$destination.new/"
done
rm -f "$destination.new/.complete"
# The DLLs use the compiler's thread library, whose licences Debian gives in the package's copyright file.
cp "/usr/$host/lib/libwinpthread-1.dll" "$destination.new/bin/"
install -D -m 644 "/usr/share/doc/mingw-w64-${arch//_/-}-dev/copyright" \
    "$destination.new/share/licences/libwinpthread/copyright"
rm -rf "$destination"
mv "$destination.new" "$destination"
if [[ -n ${3:-} ]]; then
    mkdir -p "$3"
    cp "$destination"/bin/*.dll "$3/"
    # The programs that are components in their own right.
    cp "$destination/bin/dcraw.exe" "$3/"
    # The licences travel with the libraries.
    rm -rf "$3/licences"
    cp -r "$destination/share/licences" "$3/licences"
fi
