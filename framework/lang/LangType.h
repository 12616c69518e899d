#pragma once
// The two kinds of localisation table: texts, and resource paths that differ
// per language (images, textures, skeletal animations).
#include <cstdint>

namespace vela {

enum class LangType : int32_t { LangTxt = 0, LangResPath = 1 };

} // namespace vela
