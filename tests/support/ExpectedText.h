#pragma once
// Compares a text with a checked-in expected file (path from the source
// root). With VELA_UPDATE_EXPECTED=1 in the environment the file is written
// instead, for scripts/update-expected-ui.sh; review the change by eye.
#include <string>

namespace vela::test {

// A gtest failure naming the first differing line when the texts differ.
void ExpectMatchesExpectedFile(const std::string& actual, const std::string& relativePath);

} // namespace vela::test
