/*
 * Strips the leading exception tag from a parse message and returns other text unchanged.
 */
#include "cli/JsonFault.h"

namespace vela::cli {

std::string JsonFault(const std::string& what) {
    if (what.rfind("[json.exception.", 0) != 0) return what;
    const size_t close = what.find("] ");
    return close == std::string::npos ? what : what.substr(close + 2);
}

} // namespace vela::cli
