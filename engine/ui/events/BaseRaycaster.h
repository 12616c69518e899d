#pragma once
// Something the event system asks what lies under a screen point. Enabled
// raycasters are listed process-wide in the order they were enabled.
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/events/EventData.h"

#include <memory>
#include <vector>

namespace engine {

class BaseRaycaster : public UIBehaviour {
public:
    // Appends the hits at eventData.position, nearest first.
    virtual void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) = 0;

    static std::vector<std::shared_ptr<BaseRaycaster>> allRaycasters();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace engine
