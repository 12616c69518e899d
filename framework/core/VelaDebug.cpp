/*
 * Turns a tagged message into one line and sends it to the platform log. The three severity
 * methods differ only in the log type; each takes its text from FormatLine, which picks the layout
 * and calls ColorToHex for the coloured ones. The enabled switch is tested earlier, in the
 * header's public methods.
 */
#include "framework/core/VelaDebug.h"

#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/Format.h"

#include <cfloat>
#include <cmath>
#include <fmt/format.h>

namespace vela {

VelaDebug::VelaDebug(LogValue tag) : m_Tag(tag.text()) {}

// The layout stays OnlyMsg here, which has no colour slot, so the colour is stored but does not
// appear in the lines.
VelaDebug::VelaDebug(LogValue tag, engine::Color color) : m_Tag(tag.text()), m_Color(color) {}

VelaDebug::VelaDebug(LogValue tag, engine::Color color, LogValue joinSign)
    : m_Tag(tag.text()), m_Color(color), m_JoinSign(joinSign.text()) {}

VelaDebug::VelaDebug(LogValue tag, engine::Color color, LogValue joinSign, LogFormatType logFormatType)
    : m_Tag(tag.text()), m_Color(color), m_JoinSign(joinSign.text()), m_LogFormatType(logFormatType) {}

namespace {

static_assert(FLT_EVAL_METHOD == 0, "colour rounding relies on 32-bit float arithmetic");

// channel * 255 in 32-bit float arithmetic, rounded half to even, limited to 0..255.
int ColorChannel(float channel) {
    // x86-64 and ARM evaluate float arithmetic in float (FLT_EVAL_METHOD 0), so
    // 0.7f * 255 is exactly 178.5f here and rounds to 178.
    float scaled = channel * 255.0f;
    float rounded = std::nearbyint(scaled); // default rounding mode: half to even
    // Written as a negation because comparisons with NaN are false. Both limits must come before
    // the cast, since converting an out-of-range float to int is undefined.
    if (!(rounded > 0.0f)) return 0; // also NaN
    if (rounded > 255.0f) return 255;
    return static_cast<int>(rounded);
}

} // namespace

// Color(0.2f, 0.7f, 0.5f) gives "33B280": the channels scale to 51, 178.5 and 127.5, and the two
// halves round to the even 178 and 128.
std::string VelaDebug::ColorToHex(engine::Color color) {
    return fmt::format("{:02X}{:02X}{:02X}", ColorChannel(color.r), ColorChannel(color.g), ColorChannel(color.b));
}

std::string VelaDebug::FormatLine(const std::string& message) const {
    switch (m_LogFormatType) {
    case LogFormatType::OnlyMsg:
        return engine::Format(kLogFormat_OnlyMsg, m_Tag, message);
    case LogFormatType::SurroundColorToAll:
        return engine::Format(kLogFormat_SurroundColorToAll, ColorToHex(m_Color), m_Tag, message);
    case LogFormatType::SurroundColorToTag:
        return engine::Format(kLogFormat_SurroundColorToTag, ColorToHex(m_Color), m_Tag, message);
    }
    // Reached only by a value that matches no case above, such as a number cast to LogFormatType.
    throw engine::NotImplementedException(
        fmt::format("log format type {} is not implemented", static_cast<int32_t>(m_LogFormatType)));
}

void VelaDebug::LogFormat(const std::string& message) const {
    engine::Debug::Log(engine::LogType::Log, FormatLine(message));
}

void VelaDebug::LogWarningFormat(const std::string& message) const {
    engine::Debug::Log(engine::LogType::Warning, FormatLine(message));
}

void VelaDebug::LogErrorFormat(const std::string& message) const {
    engine::Debug::Log(engine::LogType::Error, FormatLine(message));
}

} // namespace vela
