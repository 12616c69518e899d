#include "framework/verupdate/FileCopier.h"

#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"

namespace vela {

FileCopier::FileCopier(std::string srcPath, std::string destPath, bool decompress)
    : m_SrcPath(std::move(srcPath)), m_DestPath(std::move(destPath)), m_Decompress(decompress) {}

FileCopier::~FileCopier() { StopFrameTask(m_FrameTask); }

void FileCopier::Copy(OnCopied onSuccess, OnCopyFailure onFailure) {
    m_OnSuccess = std::move(onSuccess);
    m_OnFailure = std::move(onFailure);
    StartCopy();
}

void FileCopier::StartCopy() {
    m_FrameTask = behaviour().StartFrameTask(m_Decompress ? DecompressCopy() : NormalCopy());
}

void FileCopier::Cancel() {
    auto keepAlive = weak_from_this().lock(); // the stopped task may hold the last reference
    StopFrameTask(m_FrameTask);
    m_FrameTask = {};
    ReportFailure(CopyFileErrorType::Cancel, 0);
}

void FileCopier::ReportFailure(CopyFileErrorType type, int64_t code) {
    OnCopyFailure callback = m_OnFailure; // a copy: the callback may drop this copier
    if (callback) callback(type, code);
}

engine::FrameTask FileCopier::NormalCopy() {
    auto keepAlive = weak_from_this().lock();
    try {
        const std::string dir = engine::Path::GetDirectoryName(m_DestPath);
        if (!dir.empty() && !engine::Directory::Exists(dir)) engine::Directory::CreateDirectory(dir);
        engine::File::Copy(m_SrcPath, m_DestPath, true);
    } catch (const engine::IOError& e) {
        ReportFailure(CopyFileErrorType::IOError, e.code());
        co_return;
    }
    co_await engine::NextFrame{};
    OnCopied callback = m_OnSuccess;
    if (callback) callback();
}

engine::FrameTask FileCopier::DecompressCopy() {
    auto keepAlive = weak_from_this().lock();
    engine::Debug::LogError("FileCopier: the decompressing copy is not provided: " + m_SrcPath + " => " + m_DestPath);
    ReportFailure(CopyFileErrorType::DecompressError, 0);
    co_return;
}

} // namespace vela
