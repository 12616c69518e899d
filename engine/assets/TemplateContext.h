#pragma once
// What template reading and writing share while one tree is built or written:
// the tree, the references that point outside it, and how errors are named.
#include "engine/assets/Asset.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine::detail {

// An error of a template, already naming the template and the field.
class TemplateError : public InvalidDataException {
public:
    using InvalidDataException::InvalidDataException;
};

struct TemplateReadContext {
    std::string templateName;
    std::shared_ptr<GameObject> root;
    // Objects that a clone's references keep pointing at ({"$extern": n}).
    const std::vector<std::shared_ptr<Object>>* externs = nullptr;
    // Where reading is: "object \"Panel/Title\", component \"Text\"".
    std::string location;
};

struct TemplateWriteContext {
    // Every object of the tree being written, by its template path.
    std::unordered_map<const GameObject*, std::string> paths;
    // What references outside the tree point at, in first-seen order.
    mutable std::vector<std::shared_ptr<Object>> externs;
    mutable std::unordered_map<const Object*, size_t> externIndex;
};

// "template \"T\": <location>: field \"f\": why" (parts left out when empty).
std::string TemplateMessage(const std::string& templateName, const std::string& location, const std::string& field,
                            const std::string& why);

// The object at a template path below `root` ("" is root itself); null when none.
std::shared_ptr<GameObject> FindByTemplatePath(const std::shared_ptr<GameObject>& root, const std::string& path);
// The path part naming `child` among its parent's children ("name" or "name[n]").
std::string TemplatePathPart(const std::shared_ptr<Transform>& child);

// The readable name of a C++ type.
std::string TypeNameOf(std::type_index type);
// An object's own (most derived) type.
inline std::type_index TypeOf(const Object& object) { return std::type_index(typeid(object)); }

// Loads the asset of a {"$asset": path} reference; null when there is none.
std::shared_ptr<Asset> LoadTemplateAsset(const std::string& path, bool (*matches)(const Asset&));

} // namespace engine::detail
