/*
 * Turns sample lists into JSON text and back, and throws if one returns changed. A list passes
 * only if both directions agree.
 */
#include "app/MyAOTJsonTypeEnforcer.h"

#include "engine/core/Errors.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace vela {

namespace {

// Writes the list as JSON text and reads it back.
template <class List>
void RoundTrip(const List& list, const char* what) {
    const std::string text = nlohmann::json(list).dump();
    // Text that does not parse or convert throws the JSON library's own exception, before the
    // comparison.
    const List back = nlohmann::json::parse(text).get<List>();
    if (back != list)
        throw engine::InvalidOperationException(std::string("the JSON library does not read back a ") + what +
                                                " (wrote " + text + ")");
}

} // namespace

void MyAOTJsonTypeEnforcer::Ensure() {
    // The two extremes would expose a conversion that narrows the number or loses its sign.
    RoundTrip(std::vector<int32_t>{0, 1, -1, INT32_MAX, INT32_MIN}, "list of 32-bit integers");
    RoundTrip(std::vector<bool>{true, false, true}, "list of bools");
}

} // namespace vela
