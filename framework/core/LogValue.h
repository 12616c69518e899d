#pragma once
// One value handed to a logger, already turned into its text form. Null values
// (nullptr, a null C string, an empty optional) become empty text, so a list
// of values can be joined without special cases:
//
//   std::initializer_list<vela::LogValue> values{1, nullptr, "x"};  // "1", "", "x"
#include <fmt/format.h>

#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace vela {

class LogValue {
public:
    LogValue(std::nullptr_t) {}
    LogValue(std::nullopt_t) {}
    LogValue(const char* text) : m_text(text ? text : "") {}
    LogValue(std::string text) : m_text(std::move(text)) {}
    LogValue(std::string_view text) : m_text(text) {}

    template <class T>
    LogValue(const std::optional<T>& value) : m_text(value ? LogValue(*value).m_text : std::string()) {}

    // Anything else that fmt can format (numbers, bools, characters, ...).
    template <class T>
        requires(!std::is_pointer_v<T> && !std::convertible_to<const T&, std::string_view> &&
                 fmt::is_formattable<T>::value)
    LogValue(const T& value) : m_text(fmt::format("{}", value)) {}

    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

} // namespace vela
