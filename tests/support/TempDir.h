#pragma once
// A fresh directory under /tmp for one test, removed with everything in it.
#include <string>

namespace vela::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    // path() + "/" + relative
    std::string Sub(const std::string& relative) const;

private:
    std::string m_path;
};

} // namespace vela::test
