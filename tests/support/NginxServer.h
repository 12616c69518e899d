#pragma once
// nginx on 127.0.0.1 for tests and benchmarks, started from a configuration
// template in the repository (config/nginx/resource-server.conf by default;
// the benchmarks pass bench/nginx/transport.conf) on a free port, with its
// own prefix: the pid file, logs and temporary files stay in a folder of the
// caller's. nginx comes from scripts/deps.sh; the server is stopped
// (gracefully, then killed) when the object goes. Started by root, nginx runs
// its workers as another user: `root` must then be readable by everybody.
//
//   vela::test::NginxServer nginx(dir.Sub("nginx"), dir.Sub("www"));
//   std::string url = nginx.Url("/dev/manifest.txt");
#include "tests/support/LoopbackPorts.h"

#include <string>

namespace vela::test {

class NginxServer {
public:
    // Throws std::runtime_error (with nginx's error log) when it does not start.
    NginxServer(const std::string& prefix, const std::string& root,
                const std::string& configTemplate = DefaultConfigTemplate());
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by path.
    std::string Url(const std::string& path) const;
    std::string ErrorLog() const;
    std::string AccessLog() const;

    static std::string DefaultConfigTemplate();
    // The nginx program, from PATH or the usual system folders; throws when missing.
    static std::string Program();

private:
    bool TryStart(const std::string& configTemplate);
    void StopProcess();

    std::string m_prefix;
    std::string m_root;
    int m_port = 0;
    int m_pid = -1;
};

} // namespace vela::test
