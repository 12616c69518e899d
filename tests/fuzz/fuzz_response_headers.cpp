// The header lines of an HTTP answer, as a server may send them: whatever the
// bytes, the list stays bounded, names are never empty and nothing kept
// starts or ends with white space.
#include "engine/net/detail/ResponseHeaderLines.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::pair<std::string, std::string>> headers;
    std::string_view all(reinterpret_cast<const char*>(data), size);
    // libcurl hands over one line at a time, with its line end.
    while (!all.empty()) {
        size_t end = all.find('\n');
        end = end == std::string_view::npos ? all.size() : end + 1;
        engine::detail::AddResponseHeaderLine(headers, all.substr(0, end));
        all.remove_prefix(end);
    }
    if (headers.size() > engine::detail::kMaxResponseHeaders) std::abort();
    auto trimmed = [](const std::string& s) {
        return s.empty() || (s.front() != ' ' && s.front() != '\t' && s.back() != ' ' && s.back() != '\r' && s.back() != '\n');
    };
    for (const auto& [name, value] : headers) {
        if (name.empty() || !trimmed(name) || !trimmed(value) || name.find(':') != std::string::npos) std::abort();
        if (name.size() + value.size() > engine::detail::kMaxHeaderLineBytes) std::abort();
    }
    return 0;
}
