#pragma once
// Runs a lifecycle hook; an exception that leaves it is logged and swallowed,
// so one faulty component never stops the frame.
#include "engine/core/Debug.h"

#include <exception>
#include <string>

namespace engine::detail {

template <class F>
void SafeCall(F&& f, const char* hook) {
    try {
        f();
    } catch (const std::exception& e) {
        Debug::LogException(std::string(hook) + ": " + e.what());
    } catch (...) {
        Debug::LogException(std::string(hook) + ": unknown exception");
    }
}

} // namespace engine::detail
