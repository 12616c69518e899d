#pragma once
// JSON parsing for stored assets: a damaged or hostile document gives an
// InvalidDataException naming what was read, never a crash. Nesting is limited
// so that walking a document cannot exhaust the stack.
#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

namespace engine::detail {

constexpr int kMaxJsonDepth = 200;

// Throws InvalidDataException("<what>: ...") for text that is not JSON or nests too deep.
nlohmann::ordered_json ParseAssetJson(std::string_view text, const std::string& what);

} // namespace engine::detail
