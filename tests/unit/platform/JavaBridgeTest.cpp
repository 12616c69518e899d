/*
 * Exercises the bridge through which C++ code calls Java-style classes by name and type signature.
 * The fixture registers two classes with JavaRuntime, one that echoes its arguments and one that
 * keeps state, and the tests reach them through AndroidJavaClass and AndroidJavaObject handles. A
 * call is matched by method name, argument types and requested return type, then runs the
 * registered lambda and is recorded, so tests can check both the result and JavaRuntime::CallsOf.
 * The platform setting and the runtime's registry are shared by all tests, which is why SetUp puts
 * both into a known state first.
 */
#include "engine/core/Application.h"
#include "engine/platform/DesktopJavaClasses.h"
#include "engine/platform/JavaBridge.h"
#include "engine/platform/JavaRuntime.h"

#include <gtest/gtest.h>

namespace {

using engine::AndroidJavaClass;
using engine::AndroidJavaException;
using engine::AndroidJavaObject;
using engine::JavaArgs;
using engine::JavaClassDefinition;
using engine::JavaInstance;
using engine::JavaRuntime;
using engine::JavaValue;

class JavaBridge : public ::testing::Test {
protected:
    void SetUp() override {
        // Handles throw NotSupportedException on a platform other than Android, so this has to be
        // in place before a test creates one.
        engine::Application::SetPlatform(engine::RuntimePlatform::Android);
        // Several tests compare exact call counts, so calls recorded by an earlier test must not
        // remain.
        JavaRuntime::ResetForTesting();
        // A class that hands every argument back, one static method per type.
        JavaClassDefinition echo("test.Echo");
        // Reading a[0] needs no size check because each descriptor registered with this lambda
        // declares exactly one parameter.
        auto first = [](JavaInstance&, const JavaArgs& a) { return a[0]; };
        for (const char* d : {"(Z)Z", "(I)I", "(J)J", "(Ljava/lang/String;)Ljava/lang/String;", "([J)[J", "([I)[I",
                              "([B)[B"})
            echo.Static("Same", d, first);
        // Takes one argument of each of six types and prints them in order, so a single call shows
        // whether a mixed list keeps its order and its types.
        echo.Static("Join", "(Ljava/lang/String;ZIJ[J[I)Ljava/lang/String;", [](JavaInstance&, const JavaArgs& a) {
            std::string out;
            for (auto& v : a) out += v.ToString() + ";";
            return JavaValue(out);
        });
        // The return type is written out because the body only throws; otherwise the lambda's type
        // would be deduced as void.
        echo.Static("Fail", "()V", [](JavaInstance&, const JavaArgs&) -> JavaValue {
            throw std::runtime_error("inside the method");
        });
        // Declares an int but hands back a string. The lookup succeeds, and the conflict appears
        // only when the result is converted.
        echo.Static("Lies", "()I", [](JavaInstance&, const JavaArgs&) { return JavaValue(std::string("not an int")); });
        JavaRuntime::RegisterClass(echo);

        // An object with state: new Counter(start), add(long), value().
        struct Counter {
            int64_t value;
        };
        JavaClassDefinition counter("test.Counter");
        // The constructor's lambda returns the object's state as a shared_ptr, and instance
        // methods get it back with State<Counter>(), which must name the same type.
        counter.Init("(J)V", [](const JavaArgs& a) { return std::make_shared<Counter>(Counter{a[0].AsLong()}); });
        counter.Instance("add", "(J)V", [](JavaInstance& self, const JavaArgs& a) {
            self.State<Counter>().value += a[0].AsLong();
            return JavaValue();
        });
        counter.Instance("value", "()J",
                         [](JavaInstance& self, const JavaArgs&) { return JavaValue(self.State<Counter>().value); });
        // Calls back into the bridge for the counter's value, so one describe adds two entries to
        // the recorded calls.
        counter.Static("describe", "(Ltest/Counter;)Ljava/lang/String;", [](JavaInstance&, const JavaArgs& a) {
            return JavaValue("counter at " + std::to_string(a[0].AsObject().Call<int64_t>("value")));
        });
        JavaRuntime::RegisterClass(counter);
    }
    void TearDown() override { JavaRuntime::ResetForTesting(); }
};

TEST_F(JavaBridge, EachArgumentTypeReachesItsOverloadAndComesBackTyped) {
    AndroidJavaClass echo("test.Echo");
    EXPECT_TRUE(echo.CallStatic<bool>("Same", true));
    EXPECT_EQ(echo.CallStatic<int32_t>("Same", int32_t{-7}), -7);
    // The value 2^40 does not fit in 32 bits, so a long squeezed through an int on the way would
    // come back different.
    EXPECT_EQ(echo.CallStatic<int64_t>("Same", int64_t{1} << 40), int64_t{1} << 40);
    EXPECT_EQ(echo.CallStatic<std::string>("Same", "text"), "text");
    EXPECT_EQ(echo.CallStatic<std::vector<int64_t>>("Same", std::vector<int64_t>{1, 2, 3}),
              (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(echo.CallStatic<std::vector<int32_t>>("Same", std::vector<int32_t>{4, 5}), (std::vector<int32_t>{4, 5}));
    // Sent as signed bytes and read back as unsigned ones: the bits stay the same, so -1 returns
    // as 0xFF and 127 as 0x7F.
    EXPECT_EQ(echo.CallStatic<engine::Bytes>("Same", std::vector<int8_t>{-1, 0, 127}),
              (engine::Bytes{0xFF, 0x00, 0x7F}));

    // The expected text shows the type as well as the value: strings are quoted and longs carry an
    // L, so 4LL prints as 4L while the int 3 prints as 3.
    std::string joined = echo.CallStatic<std::string>(
        "Join", JavaArgs{"a", false, 3, 4LL, std::vector<int64_t>{5}, std::vector<int32_t>{6, 7}});
    EXPECT_EQ(joined, "\"a\";false;3;4L;[5L];[6, 7];");

    auto calls = JavaRuntime::CallsOf("test.Echo");
    // Seven Same calls and one Join, recorded in the order they were made; index 1 is therefore
    // the int call and index 7 is Join.
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[1].descriptor, "(I)I");
    EXPECT_EQ(calls[7].descriptor, "(Ljava/lang/String;ZIJ[J[I)Ljava/lang/String;");
    EXPECT_TRUE(calls[7].isStatic);
    EXPECT_EQ(calls[7].args[3], JavaValue(int64_t{4}));
}

TEST_F(JavaBridge, MismatchedTypesAreNoSuchMethodErrorsNamingTheSignature) {
    AndroidJavaClass echo("test.Echo");
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* signature;
    };
    const Case cases[] = {
        {"int where a long is declared", [&] { echo.CallStatic<int64_t>("Same", 5); }, "signature='(I)J'"},
        {"long where an int is declared", [&] { echo.CallStatic<int32_t>("Same", 5LL); }, "signature='(J)I'"},
        {"int asked of a boolean method", [&] { echo.CallStatic<int32_t>("Same", true); }, "signature='(Z)I'"},
        {"int[] where long[] is declared",
         [&] { echo.CallStatic<std::vector<int64_t>>("Same", std::vector<int32_t>{1}); }, "signature='([I)[J'"},
        {"void asked of a String method", [&] { echo.CallStatic("Same", "x"); }, "signature='(Ljava/lang/String;)V'"},
        {"too many arguments", [&] { echo.CallStatic<bool>("Same", true, true); }, "signature='(ZZ)Z'"},
        {"no method of that name", [&] { echo.CallStatic("Absent"); }, "name='Absent'"},
        {"instance call of a static method", [&] { echo.Call<bool>("Same", true); }, "no non-static method"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            // Reached only if the call returns. It does not throw, so the handler below cannot
            // mistake it for the expected error.
            ADD_FAILURE() << "the call should have failed";
        } catch (const AndroidJavaException& e) {
            EXPECT_EQ(e.javaClassName(), "java.lang.NoSuchMethodError");
            EXPECT_NE(std::string(e.what()).find(c.signature), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("Ltest/Echo;"), std::string::npos) << e.what();
        }
    }
    // Recording happens only once a method is found, so failed lookups leave no entry.
    EXPECT_TRUE(JavaRuntime::CallsOf("test.Echo").empty()) << "no method ran";
}

TEST_F(JavaBridge, MissingClassesFieldsAndNullObjectsRaiseJavaErrors) {
    // Turns the outcome into a string that can be compared directly. An exception of another C++
    // type is not caught here and fails the test.
    auto javaClassOf = [](const std::function<void()>& f) -> std::string {
        try {
            f();
        } catch (const AndroidJavaException& e) {
            return e.javaClassName();
        }
        return "no error";
    };
    EXPECT_EQ(javaClassOf([] { AndroidJavaClass("com.example.Absent"); }), "java.lang.ClassNotFoundException");
    EXPECT_EQ(javaClassOf([] { AndroidJavaObject("com.example.Absent"); }), "java.lang.ClassNotFoundException");
    // The literal 1 is an int, so the constructor sought is (I)V, while only (J)V is registered.
    EXPECT_EQ(javaClassOf([] { AndroidJavaObject("test.Counter", 1); }), "java.lang.NoSuchMethodError")
        << "no constructor takes an int";
    EXPECT_EQ(javaClassOf([] { AndroidJavaClass("test.Echo").GetStatic<bool>("flag"); }), "java.lang.NoSuchFieldError");
    EXPECT_EQ(javaClassOf([] { AndroidJavaClass(engine::kJavaPlayerClassName).GetStatic<int32_t>("currentActivity"); }),
              "java.lang.NoSuchFieldError")
        << "a field is found by its type too";
    EXPECT_EQ(javaClassOf([] { AndroidJavaObject().Call("anything"); }), "java.lang.NullPointerException");
    // A std::runtime_error thrown inside the method body reaches the caller as a Java
    // RuntimeException.
    EXPECT_EQ(javaClassOf([] { AndroidJavaClass("test.Echo").CallStatic("Fail"); }), "java.lang.RuntimeException");
    EXPECT_EQ(javaClassOf([] { AndroidJavaClass("test.Echo").CallStatic<int32_t>("Lies"); }),
              "java.lang.ClassCastException");
}

TEST_F(JavaBridge, ObjectsKeepStateAndPassAsArguments) {
    AndroidJavaObject counter("test.Counter", int64_t{10});
    counter.Call("add", int64_t{5});
    // Arguments may also be passed as one JavaArgs list, which is spread out as if written singly.
    // The total is now 10 + 5 + 2 = 17.
    counter.Call("add", JavaArgs{int64_t{2}});
    EXPECT_EQ(counter.Call<int64_t>("value"), 17);
    EXPECT_EQ(counter.className(), "test.Counter");
    // A static method reached through an object handle, taking an object.
    EXPECT_EQ(counter.CallStatic<std::string>("describe", counter), "counter at 17");

    auto calls = JavaRuntime::CallsOf("test.Counter");
    // The six are the constructor, two adds, the direct value call, describe, and the value call
    // that describe makes itself.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].methodName, "<init>");
    EXPECT_FALSE(calls[1].isStatic);
}

TEST_F(JavaBridge, PlayerClassGivesTheCurrentActivity) {
    engine::Application::SetIdentifier("com.example.game");
    AndroidJavaClass player(engine::kJavaPlayerClassName);
    auto activity = player.GetStatic<AndroidJavaObject>("currentActivity");
    ASSERT_FALSE(activity.IsNull());
    EXPECT_EQ(activity.className(), "android.app.Activity");
    EXPECT_EQ(activity.Call<std::string>("getPackageName"), "com.example.game");
    // Compares handles from two separate reads of the field; they are equal because both refer to
    // the same object.
    EXPECT_TRUE(activity == player.GetStatic<AndroidJavaObject>("currentActivity")) << "one activity";
}

TEST_F(JavaBridge, ExistsOnlyOnAndroid) {
    engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
    EXPECT_THROW(AndroidJavaClass("test.Echo"), engine::NotSupportedException);
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    AndroidJavaClass echo("test.Echo");
    // The handle was created while the platform was Android, so this shows that the platform is
    // checked at each call and not just at construction.
    engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
    EXPECT_THROW(echo.CallStatic<bool>("Same", true), engine::NotSupportedException);
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
}

TEST(JavaClassDefinition, MalformedDescriptorsAreRefused) {
    // Descriptors are parsed when the method is defined, before the class is registered. The cases
    // include a missing parenthesis, a missing return type, an empty class name, a class name
    // without its semicolon, void as a parameter or array element, and text after the return type.
    for (const char* d : {"", "I", "(I", "(I)", "(Q)V", "(L;)V", "(Ljava/lang/String)V", "(V)V", "()VV", "()[V"}) {
        SCOPED_TRACE(d);
        JavaClassDefinition def("test.Bad");
        EXPECT_THROW(def.Static("m", d, [](JavaInstance&, const JavaArgs&) { return JavaValue(); }),
                     engine::ArgumentException);
    }
    JavaClassDefinition def("test.Good");
    EXPECT_NO_THROW(def.Static("m", "([[Ljava/lang/String;IJ)[B", [](JavaInstance&, const JavaArgs&) {
        return JavaValue();
    }));
    // Array brackets stay with their element type, so the string splits into three parameters and
    // not into one per character.
    EXPECT_EQ(def.methods()[0].parameters, (std::vector<std::string>{"[[Ljava/lang/String;", "I", "J"}));
}

} // namespace
