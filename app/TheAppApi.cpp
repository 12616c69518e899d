/*
 * Holds the one registered shell as a plain pointer that it does not own; Instance throws while
 * none is set, so HasInstance can be asked first.
 */
#include "app/TheAppApi.h"

#include "engine/core/Errors.h"

namespace vela {

ITheApp* ITheApp::sm_Instance = nullptr;

ITheApp& ITheApp::Instance() {
    if (!sm_Instance) throw engine::InvalidOperationException("the shell (TheApp) has not been created");
    return *sm_Instance;
}

bool ITheApp::HasInstance() { return sm_Instance != nullptr; }

void ITheApp::SetInstance(ITheApp* app) { sm_Instance = app; }

} // namespace vela
