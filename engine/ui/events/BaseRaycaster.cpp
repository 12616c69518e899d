/*
 * Keeps a process-wide list of weak pointers to enabled raycasters, so the list doesn't extend
 * their lifetime; enabling appends, disabling removes, and allRaycasters hands out strong
 * references to the active ones.
 */
#include "engine/ui/events/BaseRaycaster.h"

#include <algorithm>

namespace engine {

namespace {
std::vector<std::weak_ptr<BaseRaycaster>>& List() {
    static std::vector<std::weak_ptr<BaseRaycaster>> list;
    return list;
}
} // namespace

std::vector<std::shared_ptr<BaseRaycaster>> BaseRaycaster::allRaycasters() {
    std::vector<std::shared_ptr<BaseRaycaster>> out;
    for (auto& w : List())
        if (auto r = w.lock(); r && r->isActiveAndEnabled()) out.push_back(r);
    return out;
}

void BaseRaycaster::OnEnable() {
    auto& l = List();
    // Dropping expired entries first keeps dead raycasters from piling up in the list.
    l.erase(std::remove_if(l.begin(), l.end(), [](auto& w) { return w.expired(); }), l.end());
    l.push_back(SharedFrom<BaseRaycaster>());
}

void BaseRaycaster::OnDisable() {
    auto& l = List();
    l.erase(std::remove_if(l.begin(), l.end(), [&](auto& w) {
                auto r = w.lock();
                return !r || r.get() == this;
            }),
            l.end());
}

} // namespace engine
