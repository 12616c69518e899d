#include "game/Game/ui/LevelsPanelHook.h"

namespace game {

namespace {
// Function-local, so that an opener set from another file's static
// initializer finds it made whatever the order of initialization.
LevelsPanelOpener& Opener() {
    static LevelsPanelOpener opener = nullptr;
    return opener;
}
} // namespace

void SetLevelsPanelOpener(LevelsPanelOpener opener) { Opener() = opener; }
LevelsPanelOpener levelsPanelOpener() { return Opener(); }

} // namespace game
