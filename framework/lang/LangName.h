#pragma once
// The languages the app can show. `None` is the state before localisation is
// initialised.
#include <cstdint>

namespace vela {

enum class LangName : int32_t { None = 0, EN = 1, CN = 2, TW = 3 };

} // namespace vela
