#include "vesk/core/product.h"

namespace vesk {

WideString ProductVersionLine() {
    return WideString(L" ") + ProductName + L" v" + ProductVersion;
}

const MakerHosts& Hosts() {
    static const MakerHosts none;
    const MakerHosts* named = ScopedMakerHosts::Current();
    return named ? *named : none;
}

}  // namespace vesk
