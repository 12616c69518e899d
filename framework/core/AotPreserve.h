#pragma once
// AotPreserve: an empty class with nothing but a constructor. Game code can
// make one where it needs a type that the framework exports and never uses, so
// that a build that strips unreferenced code keeps it; nothing in the
// framework refers to it.
namespace vela {

class AotPreserve {
public:
    AotPreserve();
};

} // namespace vela
