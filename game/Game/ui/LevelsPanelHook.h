#pragma once
// How the main panel's "Levels" button opens the Levels list. The Levels
// list's own code (its panel class "UIPanelLevels" and its template) sets the
// opener when it is part of the build, from a static initializer of its file:
//
//   const bool kOpenerSet = (game::SetLevelsPanelOpener(
//       [](vela::UIRoot& root) { root.CreatePanel<UIPanelLevels>("Prefabs/UIPanelLevels.prefab"); }), true);
//
// Without an opener the button writes "UIPanelMain: no Levels list in this
// build" to the log and opens nothing.
namespace vela {
class UIRoot;
}

namespace game {

using LevelsPanelOpener = void (*)(vela::UIRoot& root);

void SetLevelsPanelOpener(LevelsPanelOpener opener);
// Null while no Levels list is built in.
LevelsPanelOpener levelsPanelOpener();

} // namespace game
