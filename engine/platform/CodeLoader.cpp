#include "engine/platform/CodeLoader.h"

#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/Thread.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <mutex>
#include <set>
#include <sys/mman.h>
#include <unistd.h>

namespace engine {

namespace {

// The mutex guards both lists. Linked modules have no descriptor, so the lists can differ in
// length and their indexes do not correspond.
struct LoaderState {
    std::mutex mutex;
    std::vector<std::shared_ptr<const Assembly>> assemblies;
    std::vector<int> moduleFds;
};

LoaderState& S() {
    static LoaderState* s = new LoaderState(); // modules are never unloaded
    return *s;
}

#if defined(__x86_64__)
constexpr uint16_t kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kMachine = EM_AARCH64;
#else
#error "add this machine's ELF code"
#endif

// What the dynamic loader would trip over, checked on the bytes first: a
// truncated module would otherwise be mapped past its end and fault on first
// touch instead of failing to load.
std::string ElfProblem(const Bytes& b) {
    if (b.size() < sizeof(Elf64_Ehdr) || std::memcmp(b.data(), ELFMAG, SELFMAG) != 0)
        return "not an ELF shared object";
    Elf64_Ehdr h;
    // Copied out because the byte buffer need not be aligned for the header struct.
    std::memcpy(&h, b.data(), sizeof h);
    if (h.e_ident[EI_CLASS] != ELFCLASS64 || h.e_ident[EI_DATA] != ELFDATA2LSB) return "not a 64-bit little-endian ELF file";
    if (h.e_type != ET_DYN) return "not a shared object (ELF type " + std::to_string(h.e_type) + ")";
    if (h.e_machine != kMachine) return "built for another machine (ELF machine " + std::to_string(h.e_machine) + ")";
    if (h.e_phentsize != sizeof(Elf64_Phdr) || h.e_phnum == 0) return "malformed program header table";
    uint64_t tableEnd = h.e_phoff + uint64_t(h.e_phnum) * sizeof(Elf64_Phdr);
    // The offset is also tested alone: a huge one could wrap the sum around to a small number that
    // passes.
    if (h.e_phoff > b.size() || tableEnd > b.size()) return "truncated (program header table past the end)";
    for (uint16_t i = 0; i < h.e_phnum; ++i) {
        Elf64_Phdr p;
        std::memcpy(&p, b.data() + h.e_phoff + uint64_t(i) * sizeof p, sizeof p);
        if (p.p_type != PT_LOAD && p.p_type != PT_DYNAMIC) continue;
        // Written as a subtraction so that offset plus size cannot overflow. With 1000 bytes, a
        // segment at 900 of size 200 fails because 200 > 100, and the message says it ends at byte
        // 1100.
        if (p.p_offset > b.size() || p.p_filesz > b.size() - p.p_offset)
            return "truncated (segment " + std::to_string(i) + " ends at byte " +
                   std::to_string(p.p_offset + p.p_filesz) + " of " + std::to_string(b.size()) + ")";
    }
    return "";
}

// The memory file that a module is opened from. It stays open while the
// module is loaded: the dynamic loader knows a module by the path it was
// opened by ("/proc/self/fd/N"), so a reused descriptor number would make it
// hand back the earlier module instead of opening the new bytes.
class MemoryFile {
public:
    // On failure the descriptor is -1, which the caller must check before writing.
    explicit MemoryFile(const std::string& name) {
        // The name only shows in /proc/<pid>/maps; the kernel caps it.
        m_fd = ::memfd_create(("vela-module:" + name.substr(0, 200)).c_str(), MFD_CLOEXEC);
    }
    ~MemoryFile() {
        if (m_fd >= 0) ::close(m_fd);
    }
    int fd() const { return m_fd; }
    // Passes ownership to the caller; the destructor then closes nothing.
    int Release() {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Loops because one write may take only part of the bytes. An interrupted write is tried
    // again, and a write of 0 bytes counts as failure so that the loop cannot spin.
    bool WriteAll(const Bytes& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

private:
    int m_fd = -1;
};

} // namespace

// --- ModuleObject ------------------------------------------------------------

ModuleValue ModuleObject::Call(const std::string& operation, const ModuleArgs& args) const {
    if (!type || !pointer) throw InvalidOperationException("call of '" + operation + "' on an empty module object");
    return type->Call(*this, operation, args);
}

// --- AssemblyType ------------------------------------------------------------

const VelaOperationInfo* AssemblyType::Find(const std::string& operation, int32_t kind) const {
    // Goes from the type to its bases, so an operation of a derived type hides one of the same
    // name and kind further up. Static and instance operations may share a name, since the kind
    // must match too.
    for (const AssemblyType* t = this; t; t = t->m_base) {
        for (int32_t i = 0; i < t->m_info->operationCount; ++i) {
            const VelaOperationInfo& op = t->m_info->operations[i];
            if (op.kind == kind && operation == op.name) return &op;
        }
    }
    return nullptr;
}

bool AssemblyType::HasStaticOperation(const std::string& operation) const {
    return Find(operation, VELA_OPERATION_STATIC) != nullptr;
}

bool AssemblyType::HasInstanceOperation(const std::string& operation) const {
    return Find(operation, VELA_OPERATION_INSTANCE) != nullptr;
}

bool AssemblyType::IsA(const AssemblyType& other) const {
    // Compares addresses, not names: types of the same name in two assemblies are unrelated. The
    // walk ends because Build refuses cycles.
    for (const AssemblyType* t = this; t; t = t->m_base)
        if (t == &other) return true;
    return false;
}

ModuleValue AssemblyType::CallStatic(const std::string& operation, const ModuleArgs& args) const {
    const VelaOperationInfo* op = Find(operation, VELA_OPERATION_STATIC);
    if (!op)
        throw KeyNotFoundException("type '" + m_name + "' of assembly '" + m_assembly->name() +
                                   "' has no static operation '" + operation + "'");
    return Invoke(*op, nullptr, args);
}

ModuleValue AssemblyType::Call(const ModuleObject& instance, const std::string& operation,
                               const ModuleArgs& args) const {
    if (!instance.type || !instance.pointer)
        throw ArgumentNullException("call of '" + operation + "' on an empty module object");
    // The object may be of a derived type: if B derives from A, A accepts a B, but B refuses a
    // plain A.
    if (!instance.type->IsA(*this))
        throw ArgumentException("an object of type '" + instance.type->name() + "' is not a '" + m_name + "'");
    // The object's own type decides, so an operation of a derived type is found.
    const VelaOperationInfo* op = instance.type->Find(operation, VELA_OPERATION_INSTANCE);
    if (!op)
        throw KeyNotFoundException("type '" + instance.type->name() + "' of assembly '" + m_assembly->name() +
                                   "' has no instance operation '" + operation + "'");
    return Invoke(*op, instance.pointer, args);
}

ModuleValue AssemblyType::Invoke(const VelaOperationInfo& op, void* self, const ModuleArgs& args) const {
    // Unless the operation takes any number, the count must match exactly: declared with 2 and
    // called with 1, it raises before the module is entered.
    if (op.paramCount != VELA_ANY_ARGUMENT_COUNT && static_cast<size_t>(op.paramCount) != args.size())
        throw ArgumentException(m_name + "." + op.name + " takes " + std::to_string(op.paramCount) +
                                " arguments, not " + std::to_string(args.size()));
    std::vector<VelaValue> in;
    in.reserve(args.size());
    for (const ModuleValue& a : args) {
        // The case numbers are the positions of the alternatives in ModuleValue, so a change of
        // their order there must be made here too.
        switch (a.index()) {
        case 0: in.push_back(VelaNoneValue()); break;
        case 1: in.push_back(VelaBoolValue(std::get<bool>(a))); break;
        case 2: in.push_back(VelaIntValue(std::get<int64_t>(a))); break;
        case 3: in.push_back(VelaDoubleValue(std::get<double>(a))); break;
        // The C string belongs to args, which stays alive until the operation has returned.
        case 4: in.push_back(VelaTextValue(std::get<std::string>(a).c_str())); break;
        default: {
            const auto& o = std::get<ModuleObject>(a);
            // An object without a pointer is passed as none; one with a pointer must also have its
            // type set, as the type's name goes along.
            in.push_back(o.pointer ? VelaObjectValue(o.pointer, o.type->name().c_str()) : VelaNoneValue());
        }
        }
    }
    const VelaValue* argv = in.empty() ? nullptr : in.data();
    int32_t argc = static_cast<int32_t>(in.size());
    // Build has checked that the function pointer for the operation's kind is set.
    VelaValue out = op.kind == VELA_OPERATION_STATIC ? op.staticOperation(argv, argc)
                                                     : op.instanceOperation(self, argv, argc);
    switch (out.kind) {
    case VELA_VALUE_NONE: return std::monostate{};
    case VELA_VALUE_BOOL: return out.as.boolean != 0;
    case VELA_VALUE_INT: return out.as.integer;
    case VELA_VALUE_DOUBLE: return out.as.number;
    // Copied into a string of our own; a null text becomes an empty one.
    case VELA_VALUE_TEXT: return std::string(out.as.text ? out.as.text : "");
    case VELA_VALUE_OBJECT: {
        // A null object comes back as none, so a returned ModuleObject always has a pointer.
        if (!out.as.object.pointer) return std::monostate{};
        // The name is looked up in this assembly only, so an object of a type from another
        // assembly raises below.
        const AssemblyType* type =
            out.as.object.typeName ? m_assembly->GetType(out.as.object.typeName) : nullptr;
        if (!type)
            throw InvalidDataException(m_name + "." + op.name + " of module '" + m_assembly->moduleName() +
                                       "' returned an object of unknown type '" +
                                       (out.as.object.typeName ? out.as.object.typeName : "(null)") + "'");
        return ModuleObject{type, out.as.object.pointer};
    }
    default:
        throw InvalidDataException(m_name + "." + op.name + " of module '" + m_assembly->moduleName() +
                                   "' returned a value of unknown kind " + std::to_string(out.kind));
    }
}

// --- Assembly ----------------------------------------------------------------

const AssemblyType* Assembly::GetType(const std::string& name) const {
    for (auto& t : m_types)
        if (t->name() == name) return t.get();
    return nullptr;
}

std::vector<const AssemblyType*> Assembly::types() const {
    std::vector<const AssemblyType*> out;
    for (auto& t : m_types) out.push_back(t.get());
    return out;
}

// Works in three passes: checks and creates the types, links their bases, then looks for cycles.
// The types keep pointers into the table instead of copying it, so the table must outlive the
// assembly.
void Assembly::Build(const VelaModuleInfo* info, const std::string& moduleName) {
    m_moduleName = moduleName;
    auto bad = [&](const std::string& why) {
        return InvalidDataException("module '" + moduleName + "' cannot be loaded: " + why);
    };
    if (!info) throw bad("its entry returned no table");
    if (info->abiVersion != VELA_MODULE_ABI_VERSION)
        throw bad("it was built for module ABI version " + std::to_string(info->abiVersion) + ", this loader reads " +
                  std::to_string(VELA_MODULE_ABI_VERSION));
    if (!info->assemblyName || !*info->assemblyName) throw bad("it names no assembly");
    if (info->typeCount < 0 || (info->typeCount > 0 && !info->types)) throw bad("its type table is malformed");
    m_name = info->assemblyName;

    std::set<std::string> names;
    for (int32_t i = 0; i < info->typeCount; ++i) {
        const VelaTypeInfo& t = info->types[i];
        if (!t.name || !*t.name) throw bad("type " + std::to_string(i) + " has no name");
        // Unique names let GetType and the base links below find exactly one type.
        if (!names.insert(t.name).second) throw bad("type '" + std::string(t.name) + "' is listed twice");
        if (t.operationCount < 0 || (t.operationCount > 0 && !t.operations))
            throw bad("type '" + std::string(t.name) + "' has a malformed operation table");
        for (int32_t j = 0; j < t.operationCount; ++j) {
            const VelaOperationInfo& op = t.operations[j];
            // Requires a name, a possible argument count and the function that fits the kind, so
            // that Find and Invoke can use the entry without further checks.
            bool ok = op.name && *op.name && op.paramCount >= VELA_ANY_ARGUMENT_COUNT &&
                      ((op.kind == VELA_OPERATION_STATIC && op.staticOperation) ||
                       (op.kind == VELA_OPERATION_INSTANCE && op.instanceOperation));
            if (!ok)
                throw bad("operation " + std::to_string(j) + " of type '" + t.name + "' is malformed");
        }
        auto type = std::unique_ptr<AssemblyType>(new AssemblyType());
        type->m_name = t.name;
        type->m_assembly = this;
        type->m_info = &t;
        m_types.push_back(std::move(type));
    }
    // A separate pass, because a type may be listed before its base. A type without a base name is
    // a root.
    for (auto& type : m_types) {
        const char* baseName = type->m_info->baseName;
        if (!baseName) continue;
        type->m_base = GetType(baseName);
        if (!type->m_base)
            throw bad("type '" + type->m_name + "' names the unknown base type '" + baseName + "'");
    }
    for (auto& type : m_types) {
        size_t depth = 0;
        // A chain without a cycle visits each type at most once. With two types that name each
        // other as base, the depth reaches 3, which is more than 2, and raises.
        for (const AssemblyType* t = type.get(); t; t = t->m_base)
            if (++depth > m_types.size()) throw bad("the bases of type '" + type->m_name + "' form a cycle");
    }
}

// --- CodeLoader --------------------------------------------------------------

std::shared_ptr<const Assembly> CodeLoader::LoadAssembly(const Bytes& bytes, const std::string& moduleName) {
    VELA_ASSERT_MAIN_THREAD("CodeLoader::LoadAssembly");
    auto bad = [&](const std::string& why) {
        return InvalidDataException("module '" + moduleName + "' cannot be loaded: " + why);
    };
    if (bytes.empty()) throw bad("it is empty");
    if (std::string problem = ElfProblem(bytes); !problem.empty()) throw bad(problem);

    MemoryFile file(moduleName);
    if (file.fd() < 0) throw IOError("module '" + moduleName + "': memfd_create failed: " + std::strerror(errno), errno);
    if (!file.WriteAll(bytes))
        throw IOError("module '" + moduleName + "': writing the memory file failed: " + std::strerror(errno), errno);

    std::string path = "/proc/self/fd/" + std::to_string(file.fd());
    ::dlerror();
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        throw bad(std::string("not a loadable shared object (") + (why ? why : "unknown error") + ")");
    }
    auto entry = reinterpret_cast<VelaModuleEntry>(::dlsym(handle, VELA_MODULE_ENTRY));
    if (!entry) {
        ::dlclose(handle);
        throw bad(std::string("it exports no ") + VELA_MODULE_ENTRY);
    }
    auto assembly = std::shared_ptr<Assembly>(new Assembly());
    try {
        assembly->Build(entry(), moduleName);
    } catch (...) {
        ::dlclose(handle);
        throw;
    }
    // The handle stays open: the module's code and tables live as long as the process.
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        s.assemblies.push_back(assembly);
        s.moduleFds.push_back(file.Release());
    }
    Debug::Log("CodeLoader: loaded assembly " + assembly->name() + " from " + moduleName);
    return assembly;
}

std::shared_ptr<const Assembly> CodeLoader::AddLinkedModule(const VelaModuleInfo* info, const std::string& moduleName) {
    auto assembly = std::shared_ptr<Assembly>(new Assembly());
    // Done before the lock and the list: a bad table raises and leaves the list as it was.
    assembly->Build(info, moduleName);
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.assemblies.push_back(assembly);
    return assembly;
}

std::vector<std::shared_ptr<const Assembly>> CodeLoader::GetAssemblies() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // Returns a copy, so callers can go through it without holding the lock.
    return s.assemblies;
}

std::shared_ptr<const Assembly> CodeLoader::FindAssembly(const std::string& name) {
    // Load order decides between assemblies of the same name: loading one again adds a second
    // entry, but the earlier one is still found.
    for (auto& a : GetAssemblies())
        if (a->name() == name) return a;
    return nullptr;
}

} // namespace engine
