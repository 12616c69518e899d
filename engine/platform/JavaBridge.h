#pragma once
// The Java bridge of the Android player: handles of Java classes and objects,
// and calls of static and instance methods by name. A method is found by its
// name and the JNI types of the arguments passed and of the result asked for,
// as JNI finds it: primitives must match exactly (an int does not reach a
// method that declares a long), references may go to a wider declared type.
// Every Java-side failure (a missing class, method or field, an exception
// thrown inside the method) is raised as AndroidJavaException.
//
//   engine::AndroidJavaClass asset("com.velaframewrok.MyAsset");
//   bool found = asset.CallStatic<bool>("ExistsFile", "MyRes/VersionedResManifest.txt");
//   engine::AndroidJavaClass vibrator("com.velaframewrok.MyVibrator");
//   vibrator.CallStatic("VibrateOneShot", int64_t{200}, int32_t{-1});   // (JI)V
//
// The bridge exists on the Android platform only (Application::platform());
// elsewhere every use raises NotSupportedException. On this machine the Java
// classes are our own implementations, registered with JavaRuntime.
#include "engine/core/Errors.h"

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace engine {

// A Java exception that reached native code; what() reads "<java class>: <message>".
class AndroidJavaException : public Exception {
public:
    AndroidJavaException(const std::string& javaClassName, const std::string& message);
    const std::string& javaClassName() const { return m_javaClassName; }
    const std::string& javaMessage() const { return m_javaMessage; }

private:
    std::string m_javaClassName;
    std::string m_javaMessage;
};

class JavaValue;
using JavaArgs = std::vector<JavaValue>;
struct JavaInstance;

// A handle of a Java object (or, through AndroidJavaClass, of a class). Copies
// share the object. A default-constructed handle is Java's null: every call on
// it raises java.lang.NullPointerException.
class AndroidJavaObject {
public:
    AndroidJavaObject() = default;
    // `new className(args...)`, through a constructor that matches the arguments.
    template <class... A>
        requires(!(sizeof...(A) == 1 && (std::is_same_v<std::remove_cvref_t<A>, JavaArgs> && ...)))
    explicit AndroidJavaObject(const std::string& className, A&&... args);
    AndroidJavaObject(const std::string& className, const JavaArgs& args);

    bool IsNull() const { return m_instance == nullptr; }
    // The Java class name with dots, "android.app.Activity".
    const std::string& className() const;

    // Instance methods. T is the Java result: void, bool, int32_t, int64_t,
    // std::string (a null String reads as ""), std::vector<int8_t> or Bytes
    // (byte[], bits kept), std::vector<int32_t>, std::vector<int64_t>, or
    // AndroidJavaObject (any object).
    template <class T = void, class... A>
        requires(!(sizeof...(A) == 1 && (std::is_same_v<std::remove_cvref_t<A>, JavaArgs> && ...)))
    T Call(const std::string& methodName, A&&... args) const;
    template <class T = void>
    T Call(const std::string& methodName, const JavaArgs& args) const;

    // Static methods of the object's class.
    template <class T = void, class... A>
        requires(!(sizeof...(A) == 1 && (std::is_same_v<std::remove_cvref_t<A>, JavaArgs> && ...)))
    T CallStatic(const std::string& methodName, A&&... args) const;
    template <class T = void>
    T CallStatic(const std::string& methodName, const JavaArgs& args) const;

    // A static field of the object's class, read as T (as for results).
    template <class T>
    T GetStatic(const std::string& fieldName) const;

    // The same Java object (identity, not equality).
    friend bool operator==(const AndroidJavaObject& a, const AndroidJavaObject& b) {
        return a.m_instance == b.m_instance;
    }

    // For the desktop implementations: the object behind the handle (null for null).
    const std::shared_ptr<JavaInstance>& instance() const { return m_instance; }
    explicit AndroidJavaObject(std::shared_ptr<JavaInstance> instance) : m_instance(std::move(instance)) {}

protected:
    JavaValue Invoke(bool isStatic, const std::string& methodName, const JavaArgs& args,
                     const std::string& resultDescriptor) const;
    JavaValue ReadStatic(const std::string& fieldName, const std::string& descriptor) const;

    std::shared_ptr<JavaInstance> m_instance;
};

// A handle of a Java class, for its static methods and fields. Raises
// java.lang.ClassNotFoundException when no such class exists.
class AndroidJavaClass : public AndroidJavaObject {
public:
    explicit AndroidJavaClass(const std::string& className);
};

// One value crossing the bridge: null, boolean, int, long, String, long[],
// int[], byte[] or an object. Integers choose int or long by their C++ size,
// so pass int32_t / int64_t (or 5 / 5LL) as the Java method declares them.
class JavaValue {
public:
    enum class Kind { Null, Boolean, Int, Long, String, LongArray, IntArray, ByteArray, Object };

    JavaValue() = default;
    JavaValue(std::nullptr_t) {}
    template <class T>
        requires std::same_as<T, bool>
    JavaValue(T v) : m_value(v) {}
    template <class T>
        requires(std::signed_integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                 (sizeof(T) == 4 || sizeof(T) == 8))
    JavaValue(T v) {
        if constexpr (sizeof(T) == 4) m_value = static_cast<int32_t>(v);
        else m_value = static_cast<int64_t>(v);
    }
    JavaValue(const char* text) : m_value(std::string(text)) {}
    JavaValue(std::string text) : m_value(std::move(text)) {}
    JavaValue(std::vector<int64_t> values) : m_value(std::move(values)) {}
    JavaValue(std::vector<int32_t> values) : m_value(std::move(values)) {}
    JavaValue(std::vector<int8_t> values) : m_value(std::move(values)) {}
    // A null handle is the null value.
    JavaValue(AndroidJavaObject object);

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    bool IsNull() const { return kind() == Kind::Null; }
    // The JNI type descriptor: "Z", "I", "J", "Ljava/lang/String;", "[J", "[I",
    // "[B", "L<class>;" for an object, "Ljava/lang/Object;" for null.
    std::string Descriptor() const;

    // Typed reads; the wrong kind raises InvalidOperationException.
    bool AsBool() const;
    int32_t AsInt() const;
    int64_t AsLong() const;
    const std::string& AsString() const;
    const std::vector<int64_t>& AsLongArray() const;
    const std::vector<int32_t>& AsIntArray() const;
    const std::vector<int8_t>& AsByteArray() const;
    AndroidJavaObject AsObject() const;

    // A readable form for logs and records: true, 5, 5L, "text", [1L, 2L], [1, 2], byte[3], null.
    std::string ToString() const;

    friend bool operator==(const JavaValue& a, const JavaValue& b) { return a.m_value == b.m_value; }

private:
    std::variant<std::monostate, bool, int32_t, int64_t, std::string, std::vector<int64_t>,
                 std::vector<int32_t>, std::vector<int8_t>, AndroidJavaObject>
        m_value;
};

namespace detail {

// How a C++ result type reads a Java value.
template <class T>
struct JavaResult;

template <>
struct JavaResult<void> {
    static const char* Descriptor() { return "V"; }
    static void From(const JavaValue&) {}
};
template <>
struct JavaResult<bool> {
    static const char* Descriptor() { return "Z"; }
    static bool From(const JavaValue& v) { return v.AsBool(); }
};
template <>
struct JavaResult<int32_t> {
    static const char* Descriptor() { return "I"; }
    static int32_t From(const JavaValue& v) { return v.AsInt(); }
};
template <>
struct JavaResult<int64_t> {
    static const char* Descriptor() { return "J"; }
    static int64_t From(const JavaValue& v) { return v.AsLong(); }
};
template <>
struct JavaResult<std::string> {
    static const char* Descriptor() { return "Ljava/lang/String;"; }
    static std::string From(const JavaValue& v) { return v.IsNull() ? std::string() : v.AsString(); }
};
template <>
struct JavaResult<std::vector<int8_t>> {
    static const char* Descriptor() { return "[B"; }
    static std::vector<int8_t> From(const JavaValue& v) {
        return v.IsNull() ? std::vector<int8_t>() : v.AsByteArray();
    }
};
template <>
struct JavaResult<std::vector<uint8_t>> {
    static const char* Descriptor() { return "[B"; }
    static std::vector<uint8_t> From(const JavaValue& v) {
        if (v.IsNull()) return {};
        const auto& bytes = v.AsByteArray();
        return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()),
                                    reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size());
    }
};
template <>
struct JavaResult<std::vector<int32_t>> {
    static const char* Descriptor() { return "[I"; }
    static std::vector<int32_t> From(const JavaValue& v) {
        return v.IsNull() ? std::vector<int32_t>() : v.AsIntArray();
    }
};
template <>
struct JavaResult<std::vector<int64_t>> {
    static const char* Descriptor() { return "[J"; }
    static std::vector<int64_t> From(const JavaValue& v) {
        return v.IsNull() ? std::vector<int64_t>() : v.AsLongArray();
    }
};
template <>
struct JavaResult<AndroidJavaObject> {
    static const char* Descriptor() { return "Ljava/lang/Object;"; }
    static AndroidJavaObject From(const JavaValue& v) { return v.AsObject(); }
};

std::shared_ptr<JavaInstance> JavaNewObject(const std::string& className, const JavaArgs& args);

} // namespace detail

template <class... A>
    requires(!(sizeof...(A) == 1 && (std::is_same_v<std::remove_cvref_t<A>, JavaArgs> && ...)))
AndroidJavaObject::AndroidJavaObject(const std::string& className, A&&... args)
    : AndroidJavaObject(className, JavaArgs{JavaValue(std::forward<A>(args))...}) {}

template <class T, class... A>
    requires(!(sizeof...(A) == 1 && (std::is_same_v<std::remove_cvref_t<A>, JavaArgs> && ...)))
T AndroidJavaObject::Call(const std::string& methodName, A&&... args) const {
    return Call<T>(methodName, JavaArgs{JavaValue(std::forward<A>(args))...});
}

template <class T>
T AndroidJavaObject::Call(const std::string& methodName, const JavaArgs& args) const {
    return detail::JavaResult<T>::From(Invoke(false, methodName, args, detail::JavaResult<T>::Descriptor()));
}

template <class T, class... A>
    requires(!(sizeof...(A) == 1 && (std::is_same_v<std::remove_cvref_t<A>, JavaArgs> && ...)))
T AndroidJavaObject::CallStatic(const std::string& methodName, A&&... args) const {
    return CallStatic<T>(methodName, JavaArgs{JavaValue(std::forward<A>(args))...});
}

template <class T>
T AndroidJavaObject::CallStatic(const std::string& methodName, const JavaArgs& args) const {
    return detail::JavaResult<T>::From(Invoke(true, methodName, args, detail::JavaResult<T>::Descriptor()));
}

template <class T>
T AndroidJavaObject::GetStatic(const std::string& fieldName) const {
    static_assert(!std::is_void_v<T>, "a field has a type");
    return detail::JavaResult<T>::From(ReadStatic(fieldName, detail::JavaResult<T>::Descriptor()));
}

} // namespace engine
