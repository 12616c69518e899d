/*
 * Ends every call with an exception carrying the fixed message.
 */
#include "app/MyAOTProblem.h"

#include "engine/core/Errors.h"

namespace vela {

void MyAOTProblem::UsedOnlyForAOTCodeGeneration() {
    throw engine::InvalidOperationException(kMessage);
}

} // namespace vela
