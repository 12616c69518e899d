// Rendering a 1080 x 1920 frame of the launch panel (downloading, with its
// bar and texts) to a picture, and encoding that picture as PNG: what a
// screenshot of the player costs.
#include "app/TheApp.h"

#include "engine/core/Engine.h"
#include "engine/render/UIRenderer.h"
#include "engine/ui/Screen.h"
#include "framework/verupdate/VerUpdatePhase.h"
#include "tests/support/ShellCanvas.h"

#include <benchmark/benchmark.h>

namespace {

void OpenLaunchPanel() {
    engine::Engine::Instance().UseManualClock();
    engine::Screen::SetResolution(1080, 1920);
    vela::test::MakeShellCanvas();
    auto& app = vela::TheApp::GetInstance();
    app.TryOpenUIPanelLaunch();
    auto panel = app.panelLaunch();
    panel->RefreshCurAppVersion("1.0.0");
    panel->RefreshCurResVersion("1.0.0");
    panel->RefreshTargetResVersion("1.0.1");
    panel->RefreshVerUpdatePhase(vela::VerUpdatePhase::DownloadFileList);
    panel->RefreshResUpdateDownloadFilesProgress(40, 13, 40 << 20, 13 << 20);
    engine::Engine::Instance().RunFrames(10, 0.1);
}

void BM_RenderLaunchPanel(benchmark::State& state) {
    OpenLaunchPanel();
    engine::UIRenderer renderer;
    renderer.Render(); // fonts loaded once
    for (auto _ : state) benchmark::DoNotOptimize(renderer.Render());
}
BENCHMARK(BM_RenderLaunchPanel)->Unit(benchmark::kMillisecond);

void BM_EncodeLaunchPanelPng(benchmark::State& state) {
    OpenLaunchPanel();
    auto picture = engine::UIRenderer().Render();
    size_t bytes = 0;
    for (auto _ : state) bytes = picture.EncodePng().size();
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeLaunchPanelPng)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
