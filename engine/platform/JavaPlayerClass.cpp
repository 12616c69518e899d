// The player class and the activity it exposes as "currentActivity".
#include "engine/core/Application.h"
#include "engine/platform/DesktopJavaClasses.h"

#include <mutex>

namespace engine::detail {

namespace {

struct ActivityState {};

std::mutex g_mutex;
AndroidJavaObject g_activity; // one activity for the life of the process (until a reset)

AndroidJavaObject CurrentActivity() {
    std::lock_guard lock(g_mutex);
    if (g_activity.IsNull()) g_activity = JavaRuntime::NewObject(kJavaActivityClassName, std::make_shared<ActivityState>());
    return g_activity;
}

} // namespace

JavaClassDefinition MakePlayerClass() {
    JavaClassDefinition def(kJavaPlayerClassName);
    def.StaticField("currentActivity", "Landroid/app/Activity;", [] { return JavaValue(CurrentActivity()); });
    return def;
}

JavaClassDefinition MakeActivityClass() {
    JavaClassDefinition def(kJavaActivityClassName);
    def.Instance("getPackageName", "()Ljava/lang/String;",
                 [](JavaInstance&, const JavaArgs&) { return JavaValue(Application::identifier()); });
    return def;
}

void ResetPlayerClassState() {
    std::lock_guard lock(g_mutex);
    g_activity = AndroidJavaObject();
}

} // namespace engine::detail
