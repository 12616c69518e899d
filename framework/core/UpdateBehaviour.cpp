#include "framework/core/UpdateBehaviour.h"

namespace vela {

void UpdateBehaviour::ClearEvents() {
    onUpdate.Clear();
    onGUI.Clear();
}

void UpdateBehaviour::Update() { onUpdate.Raise(); }

// Callbacks usually point into their services; a destroyed hook lets go of them.
void UpdateBehaviour::OnDestroy() { ClearEvents(); }

} // namespace vela
