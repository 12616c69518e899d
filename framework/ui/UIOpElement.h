#pragma once
// One saved entry of a view behaviour's element list: a scene object of the
// view's template and the components of it that code needs, addressed by
// position (UIViewBehaviour::GetComponentByIndexs) or by object name.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

#include <memory>
#include <vector>

namespace vela {

class UIOpElement {
public:
    const std::shared_ptr<engine::GameObject>& target() const { return m_Target; }
    void SetTarget(std::shared_ptr<engine::GameObject> target) { m_Target = std::move(target); }
    const std::vector<std::shared_ptr<engine::Component>>& componentList() const { return m_ComponentList; }
    std::vector<std::shared_ptr<engine::Component>>& componentList() { return m_ComponentList; }

    // Entry `index` of the component list; ArgumentOutOfRangeException outside it.
    const std::shared_ptr<engine::Component>& GetComponentByIndex(int index) const;

private:
    std::shared_ptr<engine::GameObject> m_Target;
    std::vector<std::shared_ptr<engine::Component>> m_ComponentList;
};

} // namespace vela
