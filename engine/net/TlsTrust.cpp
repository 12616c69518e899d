#include "engine/net/TlsTrust.h"

#include <curl/curl.h>

#include <mutex>

namespace engine {

namespace {

// Transfers may be configured off the main thread.
std::mutex& Mutex() {
    static std::mutex m;
    return m;
}
std::string& CaFile() {
    static std::string path;
    return path;
}

} // namespace

void TlsTrust::SetCaFile(std::string path) {
    std::lock_guard<std::mutex> lock(Mutex());
    CaFile() = std::move(path);
}

std::string TlsTrust::caFile() {
    std::lock_guard<std::mutex> lock(Mutex());
    return CaFile();
}

void TlsTrust::ApplyTo(void* curlEasyHandle) {
    CURL* h = static_cast<CURL*>(curlEasyHandle);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string path = caFile();
    if (path.empty()) return;
    // libcurl copies the string. Without the directory the system's
    // authorities would still be trusted beside the named file.
    curl_easy_setopt(h, CURLOPT_CAINFO, path.c_str());
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
}

} // namespace engine
