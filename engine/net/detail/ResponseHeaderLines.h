#pragma once
// The header lines of an HTTP answer as the transport hands them over, one at
// a time: a status line starts a new answer (after a redirect or an interim
// 1xx) and drops what came before; "name: value" lines are kept trimmed. A
// server cannot make the list grow without bound: past kMaxResponseHeaders
// lines, or a line longer than kMaxHeaderLineBytes, the rest is dropped.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::detail {

inline constexpr size_t kMaxResponseHeaders = 200;
inline constexpr size_t kMaxHeaderLineBytes = 16 * 1024;

void AddResponseHeaderLine(std::vector<std::pair<std::string, std::string>>& headers, std::string_view line);

} // namespace engine::detail
