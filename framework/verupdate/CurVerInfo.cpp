/*
 * Falls back when the version is missing or empty; each call rewrites the string that earlier
 * returned references point at.
 */
#include "framework/verupdate/CurVerInfo.h"

namespace vela {

const std::string& CurVerInfo::curNonNullResVersion() const {
    if (!curResVersion || curResVersion->empty()) {
        m_CurNonNullResVersion = curAppVersion + ".0";
    } else {
        m_CurNonNullResVersion = *curResVersion;
    }
    return m_CurNonNullResVersion;
}

} // namespace vela
