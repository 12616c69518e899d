#pragma once
// Text from outside (server answers, manifest names, file names) made safe for
// one log line or the terminal: control characters (CR, LF, ESC, NUL, DEL...),
// the C1 controls (U+0080 to U+009F), the bidirectional formatting characters
// (U+202E and its kin, which reorder what a line shows) and bytes that are no
// UTF-8 become visible escapes, so they can neither forge a log line nor drive
// the terminal, and long text is cut with a note of how much was left out.
//
//   engine::Debug::LogError("refused \"" + engine::QuoteForLog(answer) + "\"");
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

inline constexpr size_t kLogQuoteMaxBytes = 200;

// At most `maxBytes` bytes of `text` (never cutting a UTF-8 sequence), with
// "\n", "\r", "\t", "\\" and "\xNN" for the other control bytes and for bytes
// that are no UTF-8, "\uNNNN" for C1 and bidirectional controls; when cut,
// followed by "...(N more bytes)".
std::string QuoteForLog(std::string_view text, size_t maxBytes = kLogQuoteMaxBytes);

// `text` with every control but the line feed escaped as QuoteForLog
// does; for whole log messages, which may span lines.
std::string EscapeControlBytes(std::string_view text);

// A whole message as log lines: control bytes escaped, and every line after
// the first indented by kLogContinuation, so that no text inside a message can
// pass for a line of its own.
inline constexpr const char* kLogContinuation = "    ";
std::string AsLogLines(std::string_view message);
// AsLogLines(message) appended to `out`: for a sink that gathers many lines in one buffer.
void AppendLogLines(std::string& out, std::string_view message);

} // namespace engine
