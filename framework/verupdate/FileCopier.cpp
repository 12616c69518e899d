#include "framework/verupdate/FileCopier.h"

#include "engine/core/Completion.h"
#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "engine/core/FileWorkers.h"

#include <cerrno>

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
    // The copy runs on a file worker; the task sees its end at the start of a
    // later frame. (A cancelled copy still ends on the worker: the destination
    // is then replaced whole or left as it was.)
    struct Done {
        int code;
        bool linked;
    };
    engine::Completion<Done> copied;
    engine::FileWorkers::Run(
        [src = m_SrcPath, dest = m_DestPath, link = m_LinkWhenPossible] {
            try {
                const std::string dir = engine::Path::GetDirectoryName(dest);
                if (!dir.empty() && !engine::Directory::Exists(dir)) engine::Directory::CreateDirectory(dir);
                if (link && engine::File::Link(src, dest)) return Done{0, true};
                // Replaced whole by a rename; the caller flushes the copies, then
                // their directory, in one pass before anything names them. The
                // writeback starts now, so that pass finds little left to wait for.
                engine::File::Copy(src, dest, true, engine::Durability::WritebackStarted);
                return Done{0, false};
            } catch (const engine::IOError& e) {
                return Done{e.code() != 0 ? e.code() : EIO, false};
            }
        },
        [copied](Done done) { copied.Set(done); });
    const Done outcome = co_await copied;
    if (outcome.code != 0) {
        ReportFailure(CopyFileErrorType::IOError, outcome.code);
        co_return;
    }
    // The frame that takes the copy's end is the frame after the copy: the
    // success comes one frame after the copy, as when it ran in the first step.
    m_Linked = outcome.linked;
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
