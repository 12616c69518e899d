/*
 * Converts the manifest's summary between its eight fields and one line of text. OnParseLine and
 * OnCombineLine must agree on the field order, because fields are found by position only: swapping
 * two texts in one of them would go unnoticed and mix up the values.
 */
#include "framework/verupdate/VersionedResSummary.h"

#include "framework/core/TxtFields.h"

namespace vela {

VersionedResSummary::VersionedResSummary(std::string branch, std::string vcsHash, std::string platform,
                                         int32_t buildTime, std::string channel, std::string appVersion,
                                         std::string resVersion, int32_t makeTime)
    : m_branch(std::move(branch)), m_vcsHash(std::move(vcsHash)), m_platform(std::move(platform)),
      m_buildTime(buildTime), m_channel(std::move(channel)), m_appVersion(std::move(appVersion)),
      m_resVersion(std::move(resVersion)), m_makeTime(makeTime) {}

void VersionedResSummary::OnParseLine(const std::string& trimedLine) {
    TxtFields fields(trimedLine, 8);
    // Parse into locals first so that a bad field leaves the item unchanged.
    int32_t buildTime = fields.Int32(3, "buildTime");
    // Both numbers are converted before the first member is assigned, although makeTime is the
    // last field; a bad makeTime would otherwise leave a mix of old and new values.
    int32_t makeTime = fields.Int32(7, "makeTime");
    m_branch = fields.Text(0);
    m_vcsHash = fields.Text(1);
    m_platform = fields.Text(2);
    m_buildTime = buildTime;
    m_channel = fields.Text(4);
    m_appVersion = fields.Text(5);
    m_resVersion = fields.Text(6);
    m_makeTime = makeTime;
}

// Writes the fields in the order of indexes 0 to 7, as in
// "main;ab12;Android;100;beta;1.2;1.2.5;200", where index 6 gives resVersion 1.2.5. The last field
// gets no separator after it.
std::string VersionedResSummary::OnCombineLine() const {
    std::string& sb = sm_StringBuilder;
    sb.clear();
    sb.append(m_branch).append(kSlitSign);
    sb.append(m_vcsHash).append(kSlitSign);
    sb.append(m_platform).append(kSlitSign);
    sb.append(std::to_string(m_buildTime)).append(kSlitSign);
    sb.append(m_channel).append(kSlitSign);
    sb.append(m_appVersion).append(kSlitSign);
    sb.append(m_resVersion).append(kSlitSign);
    sb.append(std::to_string(m_makeTime));
    return TakeBuilderText();
}

} // namespace vela
