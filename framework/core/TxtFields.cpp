/*
 * Splits one table line at its semicolons and converts chosen fields to text or integers. The
 * fields are views, so the line's characters must outlive the object, while Text returns an
 * independent copy.
 */
#include "framework/core/TxtFields.h"

#include "engine/core/Errors.h"

#include <charconv>
#include <fmt/format.h>

namespace vela {

TxtFields::TxtFields(std::string_view trimedLine, size_t required) {
    size_t start = 0;
    for (;;) {
        size_t end = trimedLine.find(';', start);
        if (end == std::string_view::npos) {
            // The text after the last separator is a field even when empty: "a;b;" gives "a", "b"
            // and "", and an empty line gives one empty field.
            m_fields.push_back(trimedLine.substr(start));
            break;
        }
        m_fields.push_back(trimedLine.substr(start, end - start));
        start = end + 1;
    }
    if (m_fields.size() < required) {
        throw engine::FormatException(
            fmt::format("expected at least {} fields, found {}", required, m_fields.size()));
    }
}

std::string TxtFields::Text(size_t index) const { return std::string(m_fields.at(index)); }

namespace {

template <class Int>
Int ParseInteger(std::string_view text, std::string_view name, const char* width) {
    Int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (ec == std::errc::result_out_of_range) {
        throw engine::FormatException(fmt::format("{} \"{}\" is out of the {} range", name, text, width));
    }
    // from_chars stops at the first non-digit without an error, so "12x" yields 12 with `end` at
    // the "x"; comparing `end` with the end of the text rejects it.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        throw engine::FormatException(fmt::format("{} \"{}\" is not a decimal integer", name, text));
    }
    return value;
}

} // namespace

int32_t TxtFields::Int32(size_t index, std::string_view name) const {
    return ParseInteger<int32_t>(m_fields.at(index), name, "32-bit");
}

int64_t TxtFields::Int64(size_t index, std::string_view name) const {
    return ParseInteger<int64_t>(m_fields.at(index), name, "64-bit");
}

} // namespace vela
