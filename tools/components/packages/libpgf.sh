# The PGF codec library, static, which the PGF component wraps. Its own build wants autotools for a handful of files
# that need nothing but the compiler.
build_libpgf() {
    local prefix=$1 platform=WIN64
    [[ $arch == x86_64 ]] || platform=WIN32
    mkdir -p objects "$prefix/lib" "$prefix/include/libpgf"
    for source in src/*.cpp; do
        "$host-g++-posix" -O2 -std=c++17 -D"$platform" -DNDEBUG -Iinclude -c "$source" \
            -o "objects/$(basename "$source" .cpp).o"
    done
    "$host-ar" rcs "$prefix/lib/libpgf.a" objects/*.o
    install -m 644 include/*.h "$prefix/include/libpgf/"
    install -D -m 644 COPYING "$prefix/share/licences/libpgf/COPYING"
}
