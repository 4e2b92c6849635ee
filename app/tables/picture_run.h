#pragma once

#include "score/model/namespace.h"
#include "vesk/graphics/picture_id.h"

namespace varnelo {

/// For pictures with consecutive numbers.
constexpr Picture PictureAt(Picture first, int index) {
    return static_cast<Picture>(static_cast<int>(first) + index);
}

}  // namespace varnelo
