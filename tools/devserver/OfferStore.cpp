/*
 * Turns a channel name into the offer stored for it, reading the JSON file anew on each call and
 * caching nothing. The name is checked before a path is built from it; a refused name and a file
 * that does not open both yield the default offer.
 */
#include "tools/devserver/OfferStore.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace devserver {

bool IsPlainName(const std::string& name) {
    if (name.empty() || name.front() == '.') return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

Offer OfferStore::Load(const std::string& channel) const {
    Offer offer;
    if (!IsPlainName(channel)) return offer;
    std::ifstream in(PathOf(channel));
    if (!in) return offer;
    std::stringstream ss;
    ss << in.rdbuf();
    nlohmann::json j = nlohmann::json::parse(ss.str()); // throws on a damaged file
    if (j.contains("force")) offer.force = j["force"];
    if (j.contains("hot")) offer.hot = j["hot"];
    if (j.contains("fault")) {
        auto& f = j["fault"];
        // An absent key means no fault, but a string where a number belongs throws, as broken JSON
        // does.
        offer.fault.status = f.value("status", 0);
        offer.fault.delayMs = f.value("delay_ms", 0);
        offer.fault.body = f.value("body", std::string());
    }
    return offer;
}

} // namespace devserver
