/*
 * Splits a header line at its first colon and appends the trimmed name and value to the caller's
 * list, which a status line empties.
 */
#include "engine/net/detail/ResponseHeaderLines.h"

namespace engine::detail {

namespace {

std::string_view Trim(std::string_view s) {
    const char* ws = " \t\r\n";
    const size_t first = s.find_first_not_of(ws);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(ws) - first + 1);
}

} // namespace

void AddResponseHeaderLine(std::vector<std::pair<std::string, std::string>>& headers, std::string_view line) {
    if (line.rfind("HTTP/", 0) == 0) {
        headers.clear(); // a new answer
        return;
    }
    // Checked after the status line, so a full list can still be emptied; with 200 pairs held, the
    // next line is dropped.
    if (headers.size() >= kMaxResponseHeaders || line.size() > kMaxHeaderLineBytes) return;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    std::string_view name = Trim(line.substr(0, colon));
    if (name.empty()) return;
    headers.emplace_back(std::string(name), std::string(Trim(line.substr(colon + 1))));
}

} // namespace engine::detail
