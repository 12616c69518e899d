#pragma once
// The ";"-separated fields of one trimmed table line, read by position, and
// the composing side: integers as plain decimal text. Parse errors throw
// engine::FormatException naming the field.
//
//   TxtFields fields(trimedLine, 4);          // at least four fields
//   m_filePath = fields.Text(0);
//   m_size = fields.Int32(1, "size");
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vela {

class TxtFields {
public:
    // Splits at every ";" (adjacent separators enclose an empty field) and
    // requires at least `required` fields; later fields are ignored by callers.
    TxtFields(std::string_view trimedLine, size_t required);

    size_t size() const { return m_fields.size(); }
    std::string Text(size_t index) const;
    // Decimal text with an optional leading "-", within the range of the width.
    int32_t Int32(size_t index, std::string_view name) const;
    int64_t Int64(size_t index, std::string_view name) const;

private:
    std::vector<std::string_view> m_fields; // views into the caller's line
};

} // namespace vela
