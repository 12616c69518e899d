#pragma once
// The base of every loaded asset (text, texture, material, ...): a shared
// engine object with a name. Assets are handed out as std::shared_ptr, so
// caches may hold std::weak_ptr; an unloaded asset reads as gone (IsAlive).
#include "engine/core/Object.h"

#include <string>

namespace engine {

class Asset : public Object {
public:
    // The asset's kind as bundle indexes write it: "TextAsset", "Sprite", ...
    virtual const char* typeName() const = 0;
    // "name (Kind)", as the engine describes an asset in log lines.
    std::string ToString() const { return name() + " (" + typeName() + ")"; }

protected:
    explicit Asset(std::string name) : Object(std::move(name)) {}
};

} // namespace engine
