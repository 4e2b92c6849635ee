# The VP8 and VP9 encoders, static, for FFmpeg's VP8 and VP9 encoders (the pictures of .webm films). No decoder, no
# programs.
build_libvpx() {
    local prefix=$1 target=x86_64-win64-gcc
    [[ $arch == i686 ]] && target=x86-win32-gcc
    CROSS="$host-" CC="$host-gcc-posix" CXX="$host-g++-posix" ./configure --target="$target" --prefix="$prefix" \
        --enable-static --disable-shared --disable-vp8-decoder --disable-vp9-decoder --disable-examples \
        --disable-tools --disable-docs --disable-unit-tests --disable-decode-perf-tests --disable-encode-perf-tests \
        --as=nasm
    make -j"$jobs"
    make install
    install -D -m 644 -t "$prefix/share/licences/libvpx" LICENSE PATENTS
}
