#pragma once
// What the development version-check service offers, per channel, read from
// "<offers>/<channel>.json" on every request so that it can be changed while
// the server runs:
//   { "hot":   {"hot_version": "1.0.1", "md5_ver": "<manifest name>", "md5_pro": "<crc32>"} | false,
//     "force": {"update_version": "1.1.0", "update_type": 1, "reward": {"1": "100"},
//               "notice_info": "..."} | false,
//     "fault": {"status": 500, "delay_ms": 0, "body": "..."} }          (all keys optional)
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace devserver {

struct Fault {
    int status = 0;    // 0: answer normally
    int delayMs = 0;
    std::string body;
};

struct Offer {
    nlohmann::json force = false;
    nlohmann::json hot = false;
    Fault fault;
};

// A channel name is safe when it is a plain name: letters, digits, '.', '_', '-', not starting with '.'.
bool IsPlainName(const std::string& name);

class OfferStore {
public:
    explicit OfferStore(std::string dir) : m_dir(std::move(dir)) {}
    // The offer for `channel`; nothing offered when there is no file. Throws on a damaged file.
    Offer Load(const std::string& channel) const;
    // The file that holds the offer for `channel`.
    std::string PathOf(const std::string& channel) const { return m_dir + "/" + channel + ".json"; }

private:
    std::string m_dir;
};

} // namespace devserver
