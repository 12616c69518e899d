#pragma once
// The main panel's resource-version line, a widget bound to the panel's own
// "ResVersion" object: it shows "Resources <version>".
#include "framework/ui/UIWidget.h"

#include "engine/ui/Text.h"

#include <memory>
#include <string>

namespace game {

class UIWidgetResVersion : public vela::UIWidget {
public:
    void SetVersion(const std::string& version);
    std::string shownText() const;

protected:
    void OnBindCompsAndEvents() override;

private:
    std::shared_ptr<engine::Text> m_Value_Text;
};

} // namespace game
