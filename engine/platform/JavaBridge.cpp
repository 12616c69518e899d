/*
 * Carries calls from Java handles to the runtime and converts the values that cross. The header's
 * templates pack arguments into JavaArgs and pass a result descriptor; Invoke and ReadStatic
 * refuse a null handle, then forward to the detail functions, and the typed reads here unpack the
 * answer. A value's kind is its variant index, so the Kind enum and the variant's alternatives
 * must keep the same order.
 */
#include "engine/platform/JavaBridge.h"

#include "engine/platform/JavaRuntime.h"

namespace engine {

// With an empty message what() is the class name alone, without a trailing colon.
AndroidJavaException::AndroidJavaException(const std::string& javaClassName, const std::string& message)
    : Exception(message.empty() ? javaClassName : javaClassName + ": " + message),
      m_javaClassName(javaClassName),
      m_javaMessage(message) {}

// --- JavaValue ---------------------------------------------------------------

JavaValue::JavaValue(AndroidJavaObject object) {
    // A null handle leaves the variant at monostate, so IsNull() holds and the value equals a
    // default-constructed JavaValue.
    if (!object.IsNull()) m_value = std::move(object);
}

namespace {

// "android.app.Activity" becomes "Landroid/app/Activity;": JNI descriptors separate packages with
// slashes.
std::string ClassDescriptor(const std::string& className) {
    std::string d = "L" + className + ";";
    for (char& c : d)
        if (c == '.') c = '/';
    return d;
}

const char* KindName(JavaValue::Kind kind) {
    switch (kind) {
    case JavaValue::Kind::Null: return "null";
    case JavaValue::Kind::Boolean: return "boolean";
    case JavaValue::Kind::Int: return "int";
    case JavaValue::Kind::Long: return "long";
    case JavaValue::Kind::String: return "String";
    case JavaValue::Kind::LongArray: return "long[]";
    case JavaValue::Kind::IntArray: return "int[]";
    case JavaValue::Kind::ByteArray: return "byte[]";
    case JavaValue::Kind::Object: return "Object";
    }
    return "?";
}

// Reads the exact alternative and never converts: AsInt on 5L raises "Java value is long, not
// int". The variant type is spelled out here again and must match JavaValue's m_value.
template <class T>
const T& Get(const std::variant<std::monostate, bool, int32_t, int64_t, std::string, std::vector<int64_t>,
                                std::vector<int32_t>, std::vector<int8_t>, AndroidJavaObject>& value,
             JavaValue::Kind wanted) {
    if (const T* v = std::get_if<T>(&value)) return *v;
    throw InvalidOperationException(std::string("Java value is ") +
                                    KindName(static_cast<JavaValue::Kind>(value.index())) + ", not " +
                                    KindName(wanted));
}

} // namespace

std::string JavaValue::Descriptor() const {
    switch (kind()) {
    // A null carries no type of its own, so it is described as the widest reference type.
    case Kind::Null: return "Ljava/lang/Object;";
    case Kind::Boolean: return "Z";
    case Kind::Int: return "I";
    case Kind::Long: return "J";
    case Kind::String: return "Ljava/lang/String;";
    case Kind::LongArray: return "[J";
    case Kind::IntArray: return "[I";
    case Kind::ByteArray: return "[B";
    case Kind::Object: return ClassDescriptor(std::get<AndroidJavaObject>(m_value).className());
    }
    return "Ljava/lang/Object;";
}

bool JavaValue::AsBool() const { return Get<bool>(m_value, Kind::Boolean); }
int32_t JavaValue::AsInt() const { return Get<int32_t>(m_value, Kind::Int); }
int64_t JavaValue::AsLong() const { return Get<int64_t>(m_value, Kind::Long); }
// The reference points into this JavaValue, as it does for the array reads below, and is valid
// only while the value lives unchanged.
const std::string& JavaValue::AsString() const { return Get<std::string>(m_value, Kind::String); }
const std::vector<int64_t>& JavaValue::AsLongArray() const { return Get<std::vector<int64_t>>(m_value, Kind::LongArray); }
const std::vector<int32_t>& JavaValue::AsIntArray() const { return Get<std::vector<int32_t>>(m_value, Kind::IntArray); }
const std::vector<int8_t>& JavaValue::AsByteArray() const { return Get<std::vector<int8_t>>(m_value, Kind::ByteArray); }

// Null is accepted here and gives a null handle, while the other typed reads raise on it.
AndroidJavaObject JavaValue::AsObject() const {
    if (IsNull()) return AndroidJavaObject();
    return Get<AndroidJavaObject>(m_value, Kind::Object);
}

// The suffix L tells a long from an int, also inside arrays: {1, 2} reads [1L, 2L] as long[] and
// [1, 2] as int[]. Byte arrays show only their size, which keeps large file contents out of logs.
// Quotes inside a string are not escaped.
std::string JavaValue::ToString() const {
    auto list = [](const auto& values, const char* suffix) {
        std::string out = "[";
        for (size_t i = 0; i < values.size(); ++i) {
            if (i) out += ", ";
            out += std::to_string(values[i]) + suffix;
        }
        return out + "]";
    };
    switch (kind()) {
    case Kind::Null: return "null";
    case Kind::Boolean: return AsBool() ? "true" : "false";
    case Kind::Int: return std::to_string(AsInt());
    case Kind::Long: return std::to_string(AsLong()) + "L";
    case Kind::String: return "\"" + AsString() + "\"";
    case Kind::LongArray: return list(AsLongArray(), "L");
    case Kind::IntArray: return list(AsIntArray(), "");
    case Kind::ByteArray: return "byte[" + std::to_string(AsByteArray().size()) + "]";
    case Kind::Object: return AsObject().className() + " object";
    }
    return "?";
}

// --- handles -----------------------------------------------------------------

AndroidJavaObject::AndroidJavaObject(const std::string& className, const JavaArgs& args)
    : m_instance(detail::JavaNewObject(className, args)) {}

const std::string& AndroidJavaObject::className() const {
    // Static because the method returns a reference, which must outlive the call for a null handle
    // too.
    static const std::string kNull = "null";
    return m_instance ? m_instance->javaClass->name() : kNull;
}

// Static calls need an instance as well, since the class is reached through it; a null handle
// therefore raises for both sorts of call.
JavaValue AndroidJavaObject::Invoke(bool isStatic, const std::string& methodName, const JavaArgs& args,
                                    const std::string& resultDescriptor) const {
    if (!m_instance)
        throw AndroidJavaException("java.lang.NullPointerException",
                                   "call of '" + methodName + "' on a null object");
    return detail::JavaInvoke(*m_instance, isStatic, methodName, args, resultDescriptor);
}

JavaValue AndroidJavaObject::ReadStatic(const std::string& fieldName, const std::string& descriptor) const {
    if (!m_instance)
        throw AndroidJavaException("java.lang.NullPointerException",
                                   "read of '" + fieldName + "' on a null object");
    return detail::JavaReadStatic(*m_instance, fieldName, descriptor);
}

// A class handle goes through the same base as an object handle, so CallStatic and GetStatic work
// alike on both.
AndroidJavaClass::AndroidJavaClass(const std::string& className)
    : AndroidJavaObject(detail::JavaFindClass(className)) {}

} // namespace engine
