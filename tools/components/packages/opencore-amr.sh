# The AMR narrow-band speech codec, static and compiled as C, for FFmpeg's AMR-NB encoder (the sound of 3GP files),
# whose check needs the decoder half too.
# Its Apache licence asks FFmpeg for version 3 of the (L)GPL.
build_opencore-amr() {
    local prefix=$1
    ./configure --host="$host" --prefix="$prefix" --disable-shared --enable-static --enable-compile-c \
        --disable-examples --disable-dependency-tracking \
        CC="$host-gcc-posix" CXX="$host-g++-posix" CFLAGS="-O2"
    make -j"$jobs"
    make install
    install -D -m 644 LICENSE "$prefix/share/licences/opencore-amr/LICENSE"
}
