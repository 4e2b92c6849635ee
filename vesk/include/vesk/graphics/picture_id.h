#pragma once

namespace vesk {

// The number of a picture embedded in the program. The build names them: see resources/pictures/README.md.
enum class Picture : int { None = 0 };

}  // namespace vesk
