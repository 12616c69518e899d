/*
 * Gathers the class definitions into one list and resets those that keep state; a new shipped
 * class needs its entry in both places.
 */
#include "engine/platform/DesktopJavaClasses.h"

namespace engine {

std::vector<JavaClassDefinition> ShippedJavaClasses() {
    return {detail::MakePlayerClass(), detail::MakeActivityClass(), detail::MakeAssetClass(),
            detail::MakeVibratorClass(), detail::MakeAnalyticsPluginClass()};
}

void ResetShippedJavaClassState() {
    detail::ResetPlayerClassState();
    detail::ResetVibratorClassState();
    detail::ResetAnalyticsPluginClassState();
}

} // namespace engine
