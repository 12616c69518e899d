/*
 * Gives checked access to an element's component list, so that a wrong position raises an
 * exception naming the index and the list size instead of reading past the end.
 */
#include "framework/ui/UIOpElement.h"

#include "engine/core/Errors.h"

#include <string>

namespace vela {

const std::shared_ptr<engine::Component>& UIOpElement::GetComponentByIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(m_ComponentList.size()))
        throw engine::ArgumentOutOfRangeException("UIOpElement: component index " + std::to_string(index) +
                                                  " is outside the list of " +
                                                  std::to_string(m_ComponentList.size()));
    return m_ComponentList[static_cast<size_t>(index)];
}

} // namespace vela
