#pragma once
// Which certificate authorities the libcurl transport trusts for https. By
// default the system's bundle; a deployment with its own authority (or a test
// with a certificate it made) names one PEM file instead. Peer and host name
// verification are always on: there is no setting that turns them off.
#include <string>

namespace engine {

class TlsTrust {
public:
    // Trust exactly the authorities in this PEM file from now on ("" goes back
    // to the system's). Requests already running keep what they started with.
    static void SetCaFile(std::string path);
    static std::string caFile();

    // Sets the verification options of one libcurl easy handle (a CURL*).
    static void ApplyTo(void* curlEasyHandle);
};

} // namespace engine
