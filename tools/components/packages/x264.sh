# x264's encoding library, as a DLL of its own (it is GPL: our encoder program and FFmpeg load it, nothing links it
# statically). 8-bit 4:2:0 only, no command-line program.
build_x264() {
    local prefix=$1
    CC="$host-gcc-posix" ./configure --host="$host" --cross-prefix="$host-" --prefix="$prefix" --enable-shared \
        --disable-cli --disable-opencl --bit-depth=8 --chroma-format=420 --extra-ldflags="-static-libgcc"
    make -j"$jobs"
    make install
    install -D -m 644 COPYING "$prefix/share/licences/x264/COPYING"
}
