#pragma once
// Streams a response body into a temporary file beside the save path, so that
// a large file never sits in memory, and moves it onto the save path only when
// asked (after the caller has checked it). Until then, and whenever the body
// is discarded, the save path is left as it was; the temporary file is removed
// when the handler goes. The save path's directory chain is made when the
// body begins; that and every write failure fail the request with the OS error
// code in ioErrorCode().
#include "engine/net/DownloadHandler.h"

#include <string>

namespace vela {

class StagedFileDownloadHandler final : public engine::DownloadHandler {
public:
    explicit StagedFileDownloadHandler(std::string savePath);
    ~StagedFileDownloadHandler() override;
    StagedFileDownloadHandler(const StagedFileDownloadHandler&) = delete;
    StagedFileDownloadHandler& operator=(const StagedFileDownloadHandler&) = delete;

    const std::string& savePath() const { return m_SavePath; }
    // The kept body's temporary file; empty when there is none.
    const std::string& tempPath() const { return m_TempPath; }

    // Renames the kept body onto the save path, replacing a file there.
    // Returns 0, or the OS error code (the temporary file is then removed).
    int Commit();
    // Throws the body away.
    void Discard();

protected:
    bool OnBegin() override;
    bool OnReceive(const uint8_t* data, size_t size) override;
    bool OnComplete(bool keep) override;
    // Only a success keeps its body; an error page is thrown away.
    bool KeepsBodyOf(engine::WebRequestResult result) const override;

private:
    std::string m_SavePath;
    std::string m_TempPath;
    int m_Fd = -1;
};

} // namespace vela
