#pragma once
// Building scene objects from object templates, and cloning live objects.
//
// Template JSON:
//   {"root": {"name": "UIPanelLaunch",              default "GameObject"
//             "active": true,                       default true
//             "components": [
//                 {"type": "Transform", "fields": {"localPosition": [0, 0, 0]}},
//                 {"type": "UIPanelLaunch", "enabled": true, "fields": {...}}],
//             "children": [ {...same form...} ]}}
// Component types come from ComponentRegistry; fields are read by the type's
// reader (TemplateValue.h). The first "Transform" entry sets the object's own
// transform; another transform type (a rectangle) replaces it.
//
// The new tree is built inactive, every field is read, and only then is it
// placed and activated, so Awake and OnEnable see wired fields. A template
// that names an unknown component type, a broken reference or a bad field
// fails with an InvalidDataException naming the template and the field; no
// part of the tree is left behind.
#include "engine/assets/ObjectTemplate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {

// How {"$asset": path} references in templates load their asset: the first
// asset at `path` for which `matches` (the field's type) is true, or null.
// The default (and an empty loader) is Resources::LoadMatching.
using TemplateAssetLoader =
    std::function<std::shared_ptr<Asset>(const std::string& path, bool (*matches)(const Asset&))>;
void SetTemplateAssetLoader(TemplateAssetLoader loader);

// A new scene tree from the template; its top object is named after the
// template's top object with "(Clone)" appended. With a parent, the tree is
// placed under it keeping the saved local position, rotation and scale.
std::shared_ptr<GameObject> Instantiate(const std::shared_ptr<ObjectTemplate>& objectTemplate,
                                        const std::shared_ptr<Transform>& parent = nullptr);

// A copy of a live object and everything under it, with every registered
// component's fields. References inside the copied tree point into the copy;
// references outside it stay as they are. Throws InvalidOperationException for
// a component whose type is not registered.
std::shared_ptr<GameObject> Instantiate(const std::shared_ptr<GameObject>& original,
                                        const std::shared_ptr<Transform>& parent = nullptr);

} // namespace engine
