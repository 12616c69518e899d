#pragma once
// nlohmann's parse messages for users: without the "[json.exception.parse_error.101] "
// tag, keeping the line and column and what was expected there.
#include <string>

namespace vela::cli {

std::string JsonFault(const std::string& what);

} // namespace vela::cli
