#include "framework/core/LinesTxtItem.h"

namespace vela {

std::string LinesTxtItem::sm_StringBuilder;

std::string LinesTxtItem::TakeBuilderText() {
    std::string text = sm_StringBuilder; // a copy, so the builder keeps its capacity
    sm_StringBuilder.clear();
    return text;
}

} // namespace vela
