/*
 * Answers by-name Java calls with class definitions written in C++. Descriptors are parsed when
 * entries are added to a definition; a method call then matches the name, arguments and requested
 * result against them, logs the call, runs the implementation and checks what it returned. The
 * registry, the call log and the package reader share one state behind one mutex, which is never
 * held while an implementation runs, so implementations may use the runtime themselves. Making
 * handles and calling through them needs the Android platform, while registering classes and
 * reading the log do not.
 */
#include "engine/platform/JavaRuntime.h"

#include "engine/core/Application.h"
#include "engine/platform/DesktopJavaClasses.h"

#include <map>
#include <mutex>

namespace engine {

namespace {

struct RuntimeState {
    // Guards the three members below. It is not recursive, so code holding it must not call
    // Record, JavaFindClass or another function that takes it.
    std::mutex mutex;
    // Keyed by the dotted class name. Handles share ownership of their definition, so replacing or
    // clearing an entry here leaves existing handles working with the definition they were made
    // from.
    std::map<std::string, std::shared_ptr<const JavaClassDefinition>> classes;
    std::vector<JavaCallRecord> calls;
    PackageFileReader reader;
};

// The caller holds the mutex, or is still building the state as S() does. Clearing first also
// drops classes added through RegisterClass.
void RegisterShipped(RuntimeState& s) {
    s.classes.clear();
    for (auto& def : ShippedJavaClasses()) s.classes[def.name()] = std::make_shared<JavaClassDefinition>(def);
}

RuntimeState& S() {
    // The initialiser runs once even when several threads arrive together. Building the shipped
    // definitions must not call S(), because re-entering a static's initialiser is undefined
    // behaviour.
    static RuntimeState* s = [] {
        auto* state = new RuntimeState(); // lives until exit, also for static destructors
        RegisterShipped(*state);
        return state;
    }();
    return *s;
}

void RequireAndroid() {
    if (Application::platform() != RuntimePlatform::Android)
        throw NotSupportedException(std::string("the Java bridge exists on Android only, not on ") +
                                    RuntimePlatformName(Application::platform()));
}

std::string ToDescriptor(const std::string& className) {
    // "com.example.Greeter" becomes "Lcom/example/Greeter;".
    std::string d = "L" + className + ";";
    for (char& c : d)
        if (c == '.') c = '/';
    return d;
}

// Reads one field type at `pos`; returns its end, or npos when malformed.
size_t ParseType(const std::string& d, size_t pos, bool allowVoid) {
    // Catches a descriptor that stops too early, such as "[" with no element type or "()" with no
    // result.
    if (pos >= d.size()) return std::string::npos;
    switch (d[pos]) {
    case 'Z': case 'B': case 'C': case 'S': case 'I': case 'J': case 'F': case 'D': return pos + 1;
    case 'V': return allowVoid ? pos + 1 : std::string::npos;
    // An array is its element type behind one more bracket: "[[I" read at 0 recurses to 1 and 2
    // and returns 3. Passing false makes "[V" malformed.
    case '[': return ParseType(d, pos + 1, false);
    case 'L': {
        size_t end = d.find(';', pos);
        // Both a missing semicolon and the empty name in "L;" are malformed.
        return end == std::string::npos || end == pos + 1 ? std::string::npos : end + 1;
    }
    default: return std::string::npos;
    }
}

const std::string kObject = "Ljava/lang/Object;";
const std::string kString = "Ljava/lang/String;";

// Reads the first character unchecked, which holds because the parsed types stored in a definition
// are never empty.
bool IsReference(const std::string& type) { return type[0] == 'L' || type[0] == '['; }

// Primitives match exactly; references also reach a wider declared type.
bool ArgumentFits(const JavaValue& arg, const std::string& parameter) {
    switch (arg.kind()) {
    case JavaValue::Kind::Null: return IsReference(parameter);
    // The object's own class is not compared, so a handle of one class also fits a parameter
    // declared as another. Strings and arrays are kept apart.
    case JavaValue::Kind::Object: return parameter[0] == 'L' && parameter != kString;
    case JavaValue::Kind::String:
        return parameter == kString || parameter == kObject || parameter == "Ljava/lang/CharSequence;";
    case JavaValue::Kind::LongArray:
    case JavaValue::Kind::IntArray:
    case JavaValue::Kind::ByteArray: return parameter == arg.Descriptor() || parameter == kObject;
    // There is no widening: an argument whose descriptor is "I" does not fit a parameter declared
    // "J".
    default: return parameter == arg.Descriptor();
    }
}

// An object handle may be asked for any declared class type but String.
bool ResultFits(const std::string& requested, const std::string& declared) {
    if (requested == declared) return true;
    // Asking for Object finds a method declared to return "Lcom/example/Greeter;", but not one
    // that returns a String or an array.
    return requested == kObject && declared[0] == 'L' && declared != kString;
}

// What an implementation hands back must be what its descriptor declares.
bool ValueFits(const JavaValue& value, const std::string& declared) {
    // A void implementation has to return the null value; anything else counts as a mismatch.
    if (declared == "V") return value.IsNull();
    // Null fits a class or array type, but not a primitive such as "I".
    if (value.IsNull()) return IsReference(declared);
    if (value.kind() == JavaValue::Kind::Object) return declared[0] == 'L' && declared != kString;
    return value.Descriptor() == declared;
}

// Serves error messages only, and shows the types the caller passed rather than those of a
// declared overload.
std::string CallSignature(const JavaArgs& args, const std::string& result) {
    std::string s = "(";
    for (auto& a : args) s += a.Descriptor();
    return s + ")" + result;
}

// The first fitting entry in the order of registration wins; overloads are not ranked by how
// closely they fit. A null argument fits any reference parameter, so between
// "(Ljava/lang/String;)V" and "([J)V" it picks whichever was added first. The returned pointer
// leads into the definition, so a handle must keep that definition alive while it is used.
const JavaClassDefinition::MethodEntry* FindMethod(const JavaClassDefinition& cls, const std::string& name,
                                                   bool isStatic, const JavaArgs& args, const std::string& result) {
    for (auto& m : cls.methods()) {
        if (m.name != name || m.isStatic != isStatic || m.parameters.size() != args.size()) continue;
        if (!ResultFits(result, m.result)) continue;
        bool fits = true;
        for (size_t i = 0; i < args.size() && fits; ++i) fits = ArgumentFits(args[i], m.parameters[i]);
        if (fits) return &m;
    }
    return nullptr;
}

// Takes the lock just for the append and releases it before the caller starts the implementation.
// Calls that match no method never get here, so they leave no record.
void Record(const JavaClassDefinition& cls, const JavaClassDefinition::MethodEntry& m, const JavaArgs& args) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.calls.push_back({cls.name(), m.name, m.descriptor, m.isStatic, args});
}

// Java exceptions pass unchanged; any other failure inside an implementation
// is a Java RuntimeException as far as the caller can tell.
template <class F>
auto RunJava(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const AndroidJavaException&) {
        throw;
    } catch (const std::exception& e) {
        // Only the message survives, not the C++ type. Something thrown that is not a
        // std::exception passes through unconverted.
        throw AndroidJavaException("java.lang.RuntimeException", e.what());
    }
}

} // namespace

// --- JavaClassDefinition -----------------------------------------------------

JavaClassDefinition::JavaClassDefinition(std::string name) : m_name(std::move(name)) {
    if (m_name.empty()) throw ArgumentException("a Java class needs a name");
}

std::string JavaClassDefinition::descriptor() const { return ToDescriptor(m_name); }

// Splits "(Ljava/lang/String;I)Z" into the parameters "Ljava/lang/String;" and "I" and the result
// "Z". Both callables stay empty; the caller fills in the one that applies.
JavaClassDefinition::MethodEntry JavaClassDefinition::MakeEntry(const std::string& name, const std::string& d,
                                                                bool isStatic) const {
    MethodEntry e{name, d, isStatic, {}, {}, {}, {}};
    auto bad = [&] { return ArgumentException("malformed method descriptor '" + d + "' of " + m_name + "." + name); };
    if (d.empty() || d[0] != '(') throw bad();
    size_t pos = 1;
    while (pos < d.size() && d[pos] != ')') {
        size_t end = ParseType(d, pos, false);
        if (end == std::string::npos) throw bad();
        e.parameters.push_back(d.substr(pos, end - pos));
        pos = end;
    }
    // The loop ran off the end without meeting the closing parenthesis.
    if (pos >= d.size()) throw bad();
    size_t end = ParseType(d, pos + 1, true);
    // The result type must end exactly where the text ends. "()II" parses up to 3 of 4 characters
    // and is rejected, and npos never equals the size, so a malformed result fails here too.
    if (end != d.size()) throw bad();
    e.result = d.substr(pos + 1);
    return e;
}

JavaClassDefinition& JavaClassDefinition::Static(const std::string& name, const std::string& d, Method method) {
    auto e = MakeEntry(name, d, true);
    e.method = std::move(method);
    // Appends without looking for duplicates; of two entries with the same name and descriptor,
    // FindMethod returns the earlier.
    m_methods.push_back(std::move(e));
    return *this;
}

JavaClassDefinition& JavaClassDefinition::Instance(const std::string& name, const std::string& d, Method method) {
    auto e = MakeEntry(name, d, false);
    e.method = std::move(method);
    m_methods.push_back(std::move(e));
    return *this;
}

// Constructors sit in the same list as methods, with only the constructor callable set.
// JavaNewObject is what looks them up and runs them.
JavaClassDefinition& JavaClassDefinition::Init(const std::string& d, Constructor constructor) {
    auto e = MakeEntry("<init>", d, false);
    if (e.result != "V") throw ArgumentException("a constructor of " + m_name + " returns V, not " + e.result);
    e.constructor = std::move(constructor);
    m_methods.push_back(std::move(e));
    return *this;
}

JavaClassDefinition& JavaClassDefinition::StaticField(const std::string& name, const std::string& d, FieldGetter get) {
    if (ParseType(d, 0, false) != d.size())
        throw ArgumentException("malformed field descriptor '" + d + "' of " + m_name + "." + name);
    m_fields.push_back({name, d, std::move(get)});
    return *this;
}

// --- JavaRuntime -------------------------------------------------------------

void JavaRuntime::RegisterClass(const JavaClassDefinition& definition) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // Stores a copy, so later additions to the caller's definition have no effect until it is
    // registered again.
    s.classes[definition.name()] = std::make_shared<JavaClassDefinition>(definition);
}

bool JavaRuntime::HasClass(const std::string& className) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.classes.count(className) != 0;
}

AndroidJavaObject JavaRuntime::NewObject(const std::string& className, std::shared_ptr<void> state) {
    // Starts from a class handle and turns it into an object. No constructor runs and no call is
    // recorded. The state's type is erased here, so it must be the type the class's methods ask
    // State() for.
    auto instance = detail::JavaFindClass(className);
    instance->isClass = false;
    instance->state = std::move(state);
    return AndroidJavaObject(std::move(instance));
}

std::vector<JavaCallRecord> JavaRuntime::calls() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.calls;
}

std::vector<JavaCallRecord> JavaRuntime::CallsOf(const std::string& className) {
    std::vector<JavaCallRecord> out;
    // Filters a copy of the log, which calls() makes under its own lock; taking the mutex here as
    // well would deadlock.
    for (auto& c : calls())
        if (c.className == className) out.push_back(c);
    return out;
}

void JavaRuntime::ClearCalls() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.calls.clear();
}

void JavaRuntime::SetPackageFileReader(PackageFileReader reader) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.reader = std::move(reader);
}

PackageFileReader JavaRuntime::packageFileReader() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // Hands out a copy, so the caller runs the reader's functions without holding the lock.
    return s.reader;
}

void JavaRuntime::ResetForTesting() {
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        RegisterShipped(s);
        s.calls.clear();
    }
    // Outside the lock: the classes' own state calls back into the runtime.
    ResetShippedJavaClassState();
}

// --- the calls behind the handles --------------------------------------------

namespace detail {

std::shared_ptr<JavaInstance> JavaFindClass(const std::string& className) {
    RequireAndroid();
    auto& s = S();
    std::lock_guard lock(s.mutex);
    auto it = s.classes.find(className);
    if (it == s.classes.end()) throw AndroidJavaException("java.lang.ClassNotFoundException", className);
    // Each lookup makes a new handle with no state; only the definition is shared.
    auto instance = std::make_shared<JavaInstance>();
    instance->javaClass = it->second;
    instance->isClass = true;
    return instance;
}

std::shared_ptr<JavaInstance> JavaNewObject(const std::string& className, const JavaArgs& args) {
    auto instance = JavaFindClass(className);
    const auto& cls = *instance->javaClass;
    auto* init = FindMethod(cls, "<init>", false, args, "V");
    if (!init)
        throw AndroidJavaException("java.lang.NoSuchMethodError", "no constructor with signature='" +
                                                                       CallSignature(args, "V") + "' in class " +
                                                                       cls.descriptor());
    // Recorded before construction, so a constructor that throws still appears in the log.
    Record(cls, *init, args);
    instance->state = RunJava([&] { return init->constructor(args); });
    instance->isClass = false;
    return instance;
}

JavaValue JavaInvoke(JavaInstance& target, bool isStatic, const std::string& methodName, const JavaArgs& args,
                     const std::string& resultDescriptor) {
    RequireAndroid();
    // The target owns a share of the definition, so this reference stays valid even if the method
    // registers a replacement class.
    const auto& cls = *target.javaClass;
    // A class handle has no instance: only its static methods are reachable.
    const JavaClassDefinition::MethodEntry* m =
        (!isStatic && target.isClass) ? nullptr : FindMethod(cls, methodName, isStatic, args, resultDescriptor);
    if (!m)
        throw AndroidJavaException("java.lang.NoSuchMethodError",
                                   std::string("no ") + (isStatic ? "static" : "non-static") + " method with name='" +
                                       methodName + "' signature='" + CallSignature(args, resultDescriptor) +
                                       "' in class " + cls.descriptor());
    Record(cls, *m, args);
    JavaValue result = RunJava([&] { return m->method(target, args); });
    // Checked against the declared result, not the requested one, which may be the wider Object.
    if (!ValueFits(result, m->result))
        throw AndroidJavaException("java.lang.ClassCastException", cls.name() + "." + methodName + " returned " +
                                                                       result.Descriptor() + ", declared " + m->result);
    return result;
}

// The getter runs anew on every read, and field reads are not added to the call log. A field with
// the right name but an unfitting type is skipped, so it ends in NoSuchFieldError like an absent
// one.
JavaValue JavaReadStatic(JavaInstance& target, const std::string& fieldName, const std::string& descriptor) {
    RequireAndroid();
    const auto& cls = *target.javaClass;
    for (auto& f : cls.staticFields()) {
        if (f.name != fieldName || !ResultFits(descriptor, f.descriptor)) continue;
        JavaValue value = RunJava([&] { return f.get(); });
        if (!ValueFits(value, f.descriptor))
            throw AndroidJavaException("java.lang.ClassCastException",
                                       cls.name() + "." + fieldName + " holds " + value.Descriptor());
        return value;
    }
    throw AndroidJavaException("java.lang.NoSuchFieldError", "no static field with name='" + fieldName +
                                                                  "' signature='" + descriptor + "' in class " +
                                                                  cls.descriptor());
}

} // namespace detail

} // namespace engine
