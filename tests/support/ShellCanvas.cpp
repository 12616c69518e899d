/*
 * Points the application at the package folder of the source tree, then builds a canvas object
 * with its scaler and hands it to the caller.
 */
#include "tests/support/ShellCanvas.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"

#include <string>

namespace vela::test {

std::shared_ptr<engine::GameObject> MakeShellCanvas() {
    // A setting of the application, not of the canvas: it is not restored here and stays after the
    // canvas is gone.
    engine::Application::SetStreamingAssetsPath(std::string(VELA_SOURCE_DIR) + "/app/package");
    auto canvas = engine::GameObject::Create("UICanvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    auto scaler = canvas->AddComponent<engine::CanvasScaler>();
    scaler->SetUiScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution({1080, 1920});
    scaler->SetMatchWidthOrHeight(1);
    return canvas;
}

} // namespace vela::test
