/*
 * Forwards each of the two resource-update callbacks to AppDotEventCtrl as a freshly built event,
 * keeping no state between them.
 */
#include "app/VerUpdateStateListener.h"

#include "app/AppDotEventCtrl.h"
#include "app/DotEvent_HotUpdateEnd.h"
#include "app/DotEvent_HotUpdateStart.h"

namespace vela {

void VerUpdateStateListener::OnResUpdateStart() { AppDotEventCtrl::DotEvent(DotEvent_HotUpdateStart()); }

void VerUpdateStateListener::OnResUpdateEnd(int32_t result) { AppDotEventCtrl::DotEvent(DotEvent_HotUpdateEnd(result)); }

} // namespace vela
