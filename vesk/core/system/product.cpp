#include "vesk/core/product.h"

namespace vesk {

const MakerHosts& Hosts() {
    static const MakerHosts none;
    const MakerHosts* named = ScopedMakerHosts::Current();
    return named ? *named : none;
}

}  // namespace vesk
