#pragma once
// A canvas element for tests of the canvas update: it notes each step it is
// given as "<name>:<step>" (and the completions) in a journal, and can act
// during a step or a completion.
#include "engine/core/Behaviour.h"
#include "engine/ui/CanvasUpdateRegistry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace uitest {

class UpdateRecorder : public engine::Behaviour, public engine::ICanvasElement {
public:
    std::vector<std::string>* journal = nullptr;
    std::function<void(engine::CanvasUpdate)> during;
    std::function<void()> whenLayoutComplete, whenGraphicsComplete;
    // Elements with the same key are one registration; none: the element itself.
    const void* key = nullptr;

    void Rebuild(engine::CanvasUpdate u) override {
        journal->push_back(name() + ":" + std::to_string(static_cast<int>(u)));
        if (during) during(u);
    }
    void LayoutComplete() override {
        journal->push_back(name() + ":layout done");
        if (whenLayoutComplete) whenLayoutComplete();
    }
    void GraphicUpdateComplete() override {
        journal->push_back(name() + ":graphics done");
        if (whenGraphicsComplete) whenGraphicsComplete();
    }
    std::shared_ptr<engine::Transform> ElementTransform() const override { return transform(); }
    bool IsElementDestroyed() const override { return !IsAlive(); }
    const void* ElementKey() const override { return key ? key : this; }
};

} // namespace uitest
