/*
 * Gives the declared static method a body that does nothing.
 */
#include "app/MyAOTGenericReferences.h"

namespace vela {

void MyAOTGenericReferences::RefMethods() {}

} // namespace vela
