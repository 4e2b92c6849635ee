#include "vesk/core/product.h"

namespace vesk {

WideString ProductVersionLine() {
    return WideString(L" ") + ProductName + L" v" + ProductVersion;
}

WideString CentredProductVersionLine() {
    constexpr size_t FieldLength = 259;
    const WideString line = ProductVersionLine();
    const size_t before = (FieldLength - line.size()) / 2;
    return WideString(before, L' ') + line + WideString(FieldLength - before - line.size(), L' ');
}

const MakerHosts& Hosts() {
    static const MakerHosts none;
    const MakerHosts* named = ScopedMakerHosts::Current();
    return named ? *named : none;
}

}  // namespace vesk
