# The Theora video encoder, static, for FFmpeg's Theora encoder (the pictures of .ogv films). Only the library and its
# headers are built: the source package's own changes to the build files ask for autotools that we do not need, so the
# generated files are dated after them, and its documents lack the texts they were made from.
build_libtheora() {
    local prefix=$1
    touch aclocal.m4
    touch -d '+1 second' configure
    find . -name Makefile.in -exec touch -d '+2 seconds' {} +
    touch -d '+2 seconds' config.h.in
    # Its build scripts predate the w64 name of the MinGW target; the tools are named in full instead.
    ./configure --host="$arch-pc-mingw32" --prefix="$prefix" --disable-shared --enable-static --disable-examples \
        --disable-oggtest --disable-vorbistest --disable-sdltest --disable-spec --with-ogg="$ogg" \
        CC="$host-gcc-posix" AR="$host-ar" RANLIB="$host-ranlib" STRIP="$host-strip" CFLAGS="-O2"
    make -C lib -j"$jobs"
    make -C lib install
    make -C include install
    install -D -m 644 COPYING "$prefix/share/licences/libtheora/COPYING"
}
