# LAME's encoding library, static, for mp3el and for FFmpeg's MP3 encoder.
build_lame() {
    local prefix=$1
    ./configure --host="$host" --prefix="$prefix" --disable-shared --enable-static --disable-frontend \
        --disable-decoder --disable-gtktest --disable-dependency-tracking \
        CC="$host-gcc-posix" CFLAGS="-O2 -fno-strict-aliasing"
    make -j"$jobs"
    make install
    install -D -m 644 COPYING "$prefix/share/licences/lame/COPYING"
}
