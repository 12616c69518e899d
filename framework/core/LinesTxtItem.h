#pragma once
// The base of one record of a line-based text table: a subclass turns one
// trimmed line into its fields (OnParseLine) and its fields back into a line
// without terminator (OnCombineLine).
#include <cstdint>
#include <string>
#include <string_view>

namespace vela {

class LinesTxtItem {
public:
    static constexpr std::string_view kSlitSign = ";";

    virtual ~LinesTxtItem() = default;

    // 1-based position of the line among the valid lines of its file.
    int32_t validLineNum() const { return m_ValidLineNum; }
    void SetValidLineNum(int32_t n) { m_ValidLineNum = n; }

    // Throws engine::FormatException when the line does not hold the item.
    void ParseLine(const std::string& trimedLine) { OnParseLine(trimedLine); }
    std::string CombineLine() const { return OnCombineLine(); }

protected:
    virtual void OnParseLine(const std::string& trimedLine) = 0;
    virtual std::string OnCombineLine() const = 0;

    // One builder shared by every item class for composing lines (main thread
    // only): clear it, append the fields, then take the text out with
    // TakeBuilderText, which clears it again.
    static std::string sm_StringBuilder;
    static std::string TakeBuilderText();

private:
    int32_t m_ValidLineNum = 0;
};

} // namespace vela
