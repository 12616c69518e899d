#pragma once
// The runtime code loader: game assemblies are shared objects shipped as
// resource bytes. Loading writes the bytes to an anonymous memory file and
// opens it with the dynamic loader; the module's table (ModuleAbi.h) makes its
// types and operations callable by name.
//
//   auto game = engine::CodeLoader::LoadAssembly(bytes, "HotDlls/Game.dll.bytes");
//   const engine::AssemblyType* type = game->GetType("TheGame");
//   auto instance = std::get<engine::ModuleObject>(type->CallStatic("GetInstance"));
//   instance.Call("Init");
//
// Assemblies are never unloaded; the assembly objects, their types and the
// objects the modules hand out live for the rest of the process. Main thread.
#include "engine/core/File.h"
#include "engine/platform/ModuleAbi.h"

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace engine {

class Assembly;
class AssemblyType;
struct ModuleObject;

// A value passed to or returned by a module operation.
using ModuleValue = std::variant<std::monostate, bool, int64_t, double, std::string, ModuleObject>;
using ModuleArgs = std::vector<ModuleValue>;

// An object that a module handed out: its type and the module's pointer.
struct ModuleObject {
    const AssemblyType* type = nullptr;
    void* pointer = nullptr;

    // An instance operation of the object's type (or its bases).
    ModuleValue Call(const std::string& operation, const ModuleArgs& args = {}) const;
    friend bool operator==(const ModuleObject& a, const ModuleObject& b) {
        return a.type == b.type && a.pointer == b.pointer;
    }
};

class AssemblyType {
public:
    const std::string& name() const { return m_name; }
    const Assembly& assembly() const { return *m_assembly; }
    // The base type named by the module, or null.
    const AssemblyType* baseType() const { return m_base; }

    // Looked up on this type, then up its bases.
    bool HasStaticOperation(const std::string& operation) const;
    bool HasInstanceOperation(const std::string& operation) const;

    // A missing operation raises KeyNotFoundException, a wrong argument count
    // ArgumentException; what the operation raises passes through.
    ModuleValue CallStatic(const std::string& operation, const ModuleArgs& args = {}) const;
    // `instance` must be of this type or of a type derived from it.
    ModuleValue Call(const ModuleObject& instance, const std::string& operation, const ModuleArgs& args = {}) const;

    // True when this type is `other` or derives from it.
    bool IsA(const AssemblyType& other) const;

private:
    friend class Assembly;
    AssemblyType() = default;
    const VelaOperationInfo* Find(const std::string& operation, int32_t kind) const;
    ModuleValue Invoke(const VelaOperationInfo& op, void* self, const ModuleArgs& args) const;

    std::string m_name;
    const Assembly* m_assembly = nullptr;
    const AssemblyType* m_base = nullptr;
    const VelaTypeInfo* m_info = nullptr;
};

class Assembly {
public:
    // The simple name the module gives itself: "Game".
    const std::string& name() const { return m_name; }
    // What the loader was told the bytes were ("HotDlls/Game.dll.bytes"), or
    // the name of a module linked into the player.
    const std::string& moduleName() const { return m_moduleName; }
    // The type of that exact name (no namespace), or null.
    const AssemblyType* GetType(const std::string& name) const;
    std::vector<const AssemblyType*> types() const;

    Assembly(const Assembly&) = delete;
    Assembly& operator=(const Assembly&) = delete;

private:
    friend class CodeLoader;
    Assembly() = default;
    // Checks the table and builds the types; raises InvalidDataException naming the module.
    void Build(const VelaModuleInfo* info, const std::string& moduleName);

    std::string m_name;
    std::string m_moduleName;
    std::vector<std::unique_ptr<AssemblyType>> m_types;
};

class CodeLoader {
public:
    // Loads a module from its bytes. Bytes that are not a loadable module (not
    // a shared object, no entry, a table of another ABI version or a malformed
    // one) raise InvalidDataException naming `moduleName`.
    static std::shared_ptr<const Assembly> LoadAssembly(const Bytes& bytes, const std::string& moduleName);
    // Adds the table of a module that is linked into the player, so that its
    // assembly is found like a loaded one.
    static std::shared_ptr<const Assembly> AddLinkedModule(const VelaModuleInfo* info, const std::string& moduleName);

    // Every assembly in load order, each under its own simple name.
    static std::vector<std::shared_ptr<const Assembly>> GetAssemblies();
    // The first assembly whose simple name is exactly `name`, or null.
    static std::shared_ptr<const Assembly> FindAssembly(const std::string& name);
};

} // namespace engine
