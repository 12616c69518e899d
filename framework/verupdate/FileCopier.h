#pragma once
// FileCopier copies one file as a frame task on the FileMover host and reports
// the outcome through one callback. The copy itself runs on a file worker
// (engine::FileWorkers, in the kernel where it can); the task takes its end at
// the start of the next frame after it (on the manual clock, the frame after
// Copy) and reports there the success or the failure (with the operating
// system's error code): one frame after the copy, as for a copy made in the
// task's first step. The destination is
// replaced whole (written beside it, renamed), and its directory chain is made
// first; flushing the copy and its directory to the disk is the caller's, in
// one pass for all its copies (concurrent fdatasync, then Directory::Sync).
// With LinkWhenPossible the destination becomes a second name of the source's
// file (a hard link) where the file system allows it, and a copy elsewhere:
// no data is written, and what flushed the source made the destination
// durable too. Only for a source that is never written in place again.
//
//   auto copier = std::make_shared<vela::FileCopier>(src, dest, false);
//   copier->Copy([] { ... }, [](vela::CopyFileErrorType type, int64_t code) { ... });
//
// A copier made with `decompress` set fails with DecompressError: no
// decompressing copy is provided. A copier held by a std::shared_ptr stays
// alive while its copy runs; one destroyed earlier ends its copy silently.
#include "engine/core/Delegate.h"
#include "engine/core/FrameTask.h"
#include "framework/verupdate/CopyFileErrorType.h"
#include "framework/verupdate/FileMover.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vela {

class FileCopier : public FileMover, public std::enable_shared_from_this<FileCopier> {
public:
    using OnCopied = engine::Action<>;
    using OnCopyFailure = engine::Action<CopyFileErrorType, int64_t>;

    FileCopier(std::string srcPath, std::string destPath, bool decompress);
    ~FileCopier() override;

    void Copy(OnCopied onSuccess, OnCopyFailure onFailure);
    void StartCopy();
    // Stops the frame task and reports Cancel at once.
    void Cancel();

    // Link instead of copying where the file system allows it (before Copy).
    void LinkWhenPossible() { m_LinkWhenPossible = true; }
    // After the success: the destination is a link to the source, not a copy.
    bool linked() const { return m_Linked; }

    const std::string& srcPath() const { return m_SrcPath; }
    const std::string& destPath() const { return m_DestPath; }

private:
    engine::FrameTask NormalCopy();
    engine::FrameTask DecompressCopy();
    void ReportFailure(CopyFileErrorType type, int64_t code);

    std::string m_SrcPath;
    std::string m_DestPath;
    bool m_Decompress;
    bool m_LinkWhenPossible = false;
    bool m_Linked = false;
    OnCopied m_OnSuccess;
    OnCopyFailure m_OnFailure;
    engine::FrameTaskHandle m_FrameTask;
};

} // namespace vela
