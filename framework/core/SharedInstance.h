#pragma once
// The storage behind process-wide instances that header templates make
// (Singleton<T>, the collection pools). A static inside a template would exist
// once per loaded module (game modules hide their symbols and are opened
// privately), so the instances live here, in the framework library, keyed by
// the type's name: the shell and every module get the same one.
#include <typeinfo>

namespace vela::detail {

// The instance stored for `type`, made with `make` on the first request (once,
// also when several threads ask first at the same time). Never destroyed.
void* SharedInstance(const std::type_info& type, void* (*make)());

} // namespace vela::detail
