#pragma once

namespace vesk {}

// The product uses the library's names without qualification.
namespace varnelo {
using namespace vesk;
}
