#pragma once
// VelaDebug is the framework's tagged logger: each instance writes its tag in
// front of every message, optionally inside a colour span, through the
// platform log at one of three severities.
//
//   vela::VelaDebug debug("【App】", engine::Color(0.2f, 0.7f, 0.5f, 1),
//                         ", ", vela::LogFormatType::SurroundColorToTag);
//   debug.LogNecessary("ready");                 // every build
//   VELA_LOG(debug, {"version", 3});             // debug builds only
//
// `Log` and `LogWarning` exist only in builds that define VELA_DEBUG_LOG to 1
// (the Debug configuration does). Call them through VELA_LOG and
// VELA_LOG_WARNING: in other builds these expand to nothing, so neither the
// logger expression nor the arguments are evaluated.
#include "engine/core/Math.h"
#include "framework/core/LogFormatType.h"
#include "framework/core/LogValue.h"

#include <concepts>
#include <initializer_list>
#include <ranges>
#include <string>
#include <string_view>

#ifndef VELA_DEBUG_LOG
#define VELA_DEBUG_LOG 0
#endif

#if VELA_DEBUG_LOG
#define VELA_LOG(logger, ...) ((logger).Log(__VA_ARGS__))
#define VELA_LOG_WARNING(logger, ...) ((logger).LogWarning(__VA_ARGS__))
#else
// sizeof keeps the logger "used" for the compiler without evaluating anything.
#define VELA_LOG(logger, ...) ((void)sizeof(logger))
#define VELA_LOG_WARNING(logger, ...) ((void)sizeof(logger))
#endif

namespace vela {

// A list of values for the list overloads: any range that is not text itself.
template <class R>
concept LogValueRange = std::ranges::input_range<R> && !std::convertible_to<const R&, std::string_view> &&
                        std::constructible_from<LogValue, std::ranges::range_reference_t<const R>>;

class VelaDebug {
public:
    static constexpr std::string_view kLogFormat_OnlyMsg = "{0}{1}";
    static constexpr std::string_view kLogFormat_SurroundColorToAll = "<color=#{0}>{1}{2}</color>";
    static constexpr std::string_view kLogFormat_SurroundColorToTag = "<color=#{0}>{1}</color>{2}";

    explicit VelaDebug(LogValue tag);
    VelaDebug(LogValue tag, engine::Color color);
    VelaDebug(LogValue tag, engine::Color color, LogValue joinSign);
    VelaDebug(LogValue tag, engine::Color color, LogValue joinSign, LogFormatType logFormatType);

    bool enabled() const { return m_Enabled; }
    void enabled(bool value) { m_Enabled = value; }

#if VELA_DEBUG_LOG
    template <class T>
        requires(!LogValueRange<T>)
    void Log(const T& message) { if (m_Enabled) LogFormat(LogValue(message).text()); }
    void Log(std::initializer_list<LogValue> values) { if (m_Enabled) LogFormat(Join(values)); }
    template <LogValueRange R>
    void Log(const R& values) { if (m_Enabled) LogFormat(Join(values)); }

    template <class T>
        requires(!LogValueRange<T>)
    void LogWarning(const T& message) { if (m_Enabled) LogWarningFormat(LogValue(message).text()); }
    void LogWarning(std::initializer_list<LogValue> values) { if (m_Enabled) LogWarningFormat(Join(values)); }
    template <LogValueRange R>
    void LogWarning(const R& values) { if (m_Enabled) LogWarningFormat(Join(values)); }
#endif

    template <class T>
        requires(!LogValueRange<T>)
    void LogNecessary(const T& message) { if (m_Enabled) LogFormat(LogValue(message).text()); }
    void LogNecessary(std::initializer_list<LogValue> values) { if (m_Enabled) LogFormat(Join(values)); }
    template <LogValueRange R>
    void LogNecessary(const R& values) { if (m_Enabled) LogFormat(Join(values)); }

    template <class T>
        requires(!LogValueRange<T>)
    void LogWarningNecessary(const T& message) { if (m_Enabled) LogWarningFormat(LogValue(message).text()); }
    void LogWarningNecessary(std::initializer_list<LogValue> values) { if (m_Enabled) LogWarningFormat(Join(values)); }
    template <LogValueRange R>
    void LogWarningNecessary(const R& values) { if (m_Enabled) LogWarningFormat(Join(values)); }

    template <class T>
        requires(!LogValueRange<T>)
    void LogError(const T& message) { if (m_Enabled) LogErrorFormat(LogValue(message).text()); }
    void LogError(std::initializer_list<LogValue> values) { if (m_Enabled) LogErrorFormat(Join(values)); }
    template <LogValueRange R>
    void LogError(const R& values) { if (m_Enabled) LogErrorFormat(Join(values)); }

    // The colour as six upper-case hex digits RRGGBB (alpha is never written).
    static std::string ColorToHex(engine::Color color);

private:
    template <class R>
    std::string Join(const R& values) const {
        std::string joined;
        bool first = true;
        for (const auto& v : values) {
            if (!first) joined += m_JoinSign;
            first = false;
            joined += LogValue(v).text();
        }
        return joined;
    }

    void LogFormat(const std::string& message) const;
    void LogWarningFormat(const std::string& message) const;
    void LogErrorFormat(const std::string& message) const;
    // Lays out one line by m_LogFormatType; an unknown layout throws NotImplementedException.
    std::string FormatLine(const std::string& message) const;

    std::string m_Tag;
    engine::Color m_Color = engine::Color::white();
    std::string m_JoinSign = ", ";
    LogFormatType m_LogFormatType = LogFormatType::OnlyMsg;
    bool m_Enabled = true;
};

} // namespace vela
