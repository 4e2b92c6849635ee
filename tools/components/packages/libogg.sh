# The Ogg bitstream library, static, which the Theora encoder inside FFmpeg writes its packets with.
build_libogg() {
    local prefix=$1
    ./configure --host="$host" --prefix="$prefix" --disable-shared --enable-static --disable-dependency-tracking \
        CC="$host-gcc-posix" CFLAGS="-O2"
    make -j"$jobs"
    make install
    install -D -m 644 COPYING "$prefix/share/licences/libogg/COPYING"
}
