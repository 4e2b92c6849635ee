# The camera-raw converter, as the program itself: it writes a raw photograph as a portable pixmap to its standard
# output. Without the JPEG and colour-management libraries it still reads every raw format but lossy DNG.
build_dcraw() {
    local prefix=$1
    mkdir -p "$prefix/bin"
    "$host-gcc-posix" -O2 -w -DWIN32 -DNODEPS -o "$prefix/bin/dcraw.exe" dcraw.c -lws2_32 -lm
    # Its terms of use stand in the head of its source, which travels with it as they ask.
    mkdir -p "$prefix/share/licences/dcraw"
    sed -n '1,/\*\//p' dcraw.c >"$prefix/share/licences/dcraw/README"
    install -m 644 dcraw.c "$prefix/share/licences/dcraw/dcraw.c"
}
