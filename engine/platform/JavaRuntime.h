#pragma once
// The Java side of the bridge on this machine: a registry of Java classes
// implemented in C++, the trace of every call that reached one, and the hook
// through which the package class reads the app package.
//
//   JavaClassDefinition def("com.example.Greeter");
//   def.Static("Hello", "(Ljava/lang/String;)Ljava/lang/String;",
//              [](JavaInstance&, const JavaArgs& a) { return JavaValue("hi " + a[0].AsString()); });
//   JavaRuntime::RegisterClass(def);
//
// The classes the player ships (the player class, "com.velaframewrok.MyAsset",
// "com.velaframewrok.MyVibrator", "com.doreze.MyVolcengine") are registered at
// first use; see DesktopJavaClasses.h.
#include "engine/core/File.h"
#include "engine/platform/JavaBridge.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class JavaClassDefinition;

// A Java object (or a class, for static calls): its class and the native state
// its implementation keeps.
struct JavaInstance {
    std::shared_ptr<const JavaClassDefinition> javaClass;
    bool isClass = false;
    std::shared_ptr<void> state;

    template <class T>
    T& State() const {
        if (!state) throw AndroidJavaException("java.lang.IllegalStateException", "object has no state");
        return *static_cast<T*>(state.get());
    }
};

// A class's methods and static fields. Descriptors are JNI's:
// "(Ljava/lang/String;I)Z". Overloads are separate entries with the same name;
// constructors are named "<init>" and return "V".
class JavaClassDefinition {
public:
    // `self` is the class handle for a static method.
    using Method = std::function<JavaValue(JavaInstance& self, const JavaArgs& args)>;
    // Makes the native state of a new object.
    using Constructor = std::function<std::shared_ptr<void>(const JavaArgs& args)>;
    using FieldGetter = std::function<JavaValue()>;

    struct MethodEntry {
        std::string name;
        std::string descriptor;
        bool isStatic;
        std::vector<std::string> parameters; // one descriptor per parameter
        std::string result;                  // the result descriptor
        Method method;
        Constructor constructor;
    };
    struct FieldEntry {
        std::string name;
        std::string descriptor;
        FieldGetter get;
    };

    // `name` with dots: "com.velaframewrok.MyAsset". A malformed descriptor
    // raises ArgumentException.
    explicit JavaClassDefinition(std::string name);
    JavaClassDefinition& Static(const std::string& name, const std::string& descriptor, Method method);
    JavaClassDefinition& Instance(const std::string& name, const std::string& descriptor, Method method);
    JavaClassDefinition& Init(const std::string& descriptor, Constructor constructor);
    JavaClassDefinition& StaticField(const std::string& name, const std::string& descriptor, FieldGetter get);

    const std::string& name() const { return m_name; }
    // "Lcom/velaframewrok/MyAsset;"
    std::string descriptor() const;
    const std::vector<MethodEntry>& methods() const { return m_methods; }
    const std::vector<FieldEntry>& staticFields() const { return m_fields; }

private:
    MethodEntry MakeEntry(const std::string& name, const std::string& descriptor, bool isStatic) const;

    std::string m_name;
    std::vector<MethodEntry> m_methods;
    std::vector<FieldEntry> m_fields;
};

// One call that reached a Java method (recorded before the method runs).
struct JavaCallRecord {
    std::string className;
    std::string methodName;
    std::string descriptor; // the matched method's declared descriptor
    bool isStatic;
    JavaArgs args;
};

// How "com.velaframewrok.MyAsset" reaches the app package: whoever owns the
// package reader installs both functions. Paths are relative to the package's
// streaming-assets root ("MyRes/VersionedResManifest.txt"); `read` is only
// called for paths that `exists` reported.
struct PackageFileReader {
    std::function<bool(const std::string& path)> exists;
    std::function<Bytes(const std::string& path)> read;
};

class JavaRuntime {
public:
    // Adds a class, replacing one of the same name.
    static void RegisterClass(const JavaClassDefinition& definition);
    static bool HasClass(const std::string& className);

    // A new object of a registered class around `state`, for implementations
    // that hand objects back (a field, a result). Raises ClassNotFoundException.
    static AndroidJavaObject NewObject(const std::string& className, std::shared_ptr<void> state);

    static std::vector<JavaCallRecord> calls();
    // The calls that reached `className`, in order.
    static std::vector<JavaCallRecord> CallsOf(const std::string& className);
    static void ClearCalls();

    static void SetPackageFileReader(PackageFileReader reader);
    static PackageFileReader packageFileReader();

    // Back to the shipped classes only, with no calls recorded (the package
    // reader stays as installed).
    static void ResetForTesting();
};

namespace detail {
std::shared_ptr<JavaInstance> JavaFindClass(const std::string& className);
JavaValue JavaInvoke(JavaInstance& target, bool isStatic, const std::string& methodName, const JavaArgs& args,
                     const std::string& resultDescriptor);
JavaValue JavaReadStatic(JavaInstance& target, const std::string& fieldName, const std::string& descriptor);
} // namespace detail

} // namespace engine
