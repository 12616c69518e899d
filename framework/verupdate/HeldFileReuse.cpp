/*
 * Turns files the player already holds into checked copies under their new versioned names. Run
 * gives a wanted entry at most one source and queues it as a file job or a package job; StartMore
 * fills the free slots from both queues. A job goes from StartFileCopy or StartPackageCopy through
 * Check, or leaves through Fail, and both ways lead to Ended, which frees the slot and calls
 * StartMore again. The callbacks share one State by shared_ptr, so a report that comes after the
 * object is gone still finds it and sees cancelled.
 */
#include "framework/verupdate/HeldFileReuse.h"

#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/FileWorkers.h"
#include "engine/core/Format.h"
#include "engine/core/LogText.h"
#include "framework/core/Config.h"
#include "framework/verupdate/ResFileCheck.h"

#include <cstring>
#include <optional>
#include <unordered_map>

namespace vela {

// One Run's bookkeeping. The functions passed to the file workers capture what they need and not
// this State, so it has no lock.
struct HeldFileReuse::State {
    struct Job {
        std::shared_ptr<VersionedRes> target;
        HeldFiles::Source source;
    };
    std::vector<Job> fileJobs;    // sources that are ordinary files: FileCopier
    std::vector<Job> packageJobs; // sources read whole from the package, one at a time
    size_t nextFile = 0;
    size_t nextPackage = 0;
    // Counts a job from its start until its copy is checked or has failed, so a slot stays taken
    // during the check too.
    int running = 0;
    bool packageRunning = false;
    std::unordered_map<std::string, std::shared_ptr<FileCopier>> copiers;
    std::vector<Reused> reused;
    int failed = 0;
    bool cancelled = false;
};

namespace {

using State = HeldFileReuse::State;
using Job = State::Job;

std::string DestPath(const Job& job) {
    return engine::Path::Combine(Config::hotUpdateResDir(), job.target->versionedFileName());
}

void StartMore(const std::shared_ptr<State>& state);

// The slot is given back before StartMore runs, because StartMore looks at running and
// packageRunning to decide what may start.
void Ended(const std::shared_ptr<State>& state, const Job& job, bool isPackageJob) {
    --state->running;
    if (isPackageJob) state->packageRunning = false;
    state->copiers.erase(job.target->versionedFileName());
    StartMore(state);
}

void Fail(const std::shared_ptr<State>& state, const Job& job, bool isPackageJob, const std::string& reason) {
    // An IOError here is swallowed so that the job still reaches Ended; otherwise running would
    // stay up and Run would go on waiting.
    try {
        engine::File::Delete(DestPath(job)); // (a copy that was made but is not the file)
    } catch (const engine::IOError&) {
    }
    engine::Debug::LogWarning("The held file " + HeldFiles::Describe(job.source) + " is not reused for \"" +
                              engine::QuoteForLog(job.target->filePath()) + "\", it is downloaded: " + reason);
    ++state->failed;
    Ended(state, job, isPackageJob);
}

// The copy in place is checked on a file worker before it counts.
void Check(const std::shared_ptr<State>& state, const Job& job, bool isPackageJob, bool linked) {
    engine::FileWorkers::Run(
        [dest = DestPath(job), entry = *job.target] { return ResFileCheck::ContentProblem(dest, entry); },
        [state, job, isPackageJob, linked](std::optional<std::string> problem) {
            if (state->cancelled) return;
            if (problem) {
                Fail(state, job, isPackageJob, "the copy is not the file its manifest entry names: " + *problem);
                return;
            }
            state->reused.push_back({job.target, linked});
            Ended(state, job, isPackageJob);
        });
}

void StartFileCopy(const std::shared_ptr<State>& state, const Job& job) {
    ++state->running;
    auto copier = std::make_shared<FileCopier>(*HeldFiles::FilePath(job.source), DestPath(job), false);
    // Installed files are replaced only by a rename, never written in place:
    // the new name may share the old one's file.
    if (job.source.place == HeldFiles::Place::HotUpdate) copier->LinkWhenPossible();
    state->copiers[job.target->versionedFileName()] = copier;
    copier->Copy(
        [state, job, linked = copier.get()] {
            if (!state->cancelled) Check(state, job, false, linked->linked());
        },
        [state, job](CopyFileErrorType type, int64_t code) {
            if (state->cancelled || type == CopyFileErrorType::Cancel) return;
            Fail(state, job, false,
                 engine::Format("the copy failed: {0} {1} ({2})", CopyFileErrorTypeName(type), code,
                                std::strerror(static_cast<int>(code))));
        });
}

void StartPackageCopy(const std::shared_ptr<State>& state, const Job& job) {
    ++state->running;
    state->packageRunning = true;
    // The Java bridge is the main thread's: on Android the file is read here.
    auto bytes = std::make_shared<std::optional<engine::Bytes>>();
    if (engine::Application::platform() == engine::RuntimePlatform::Android) {
        try {
            *bytes = HeldFiles::ReadBytes(job.source);
        } catch (const engine::Exception& e) {
            // Fail can start the next jobs from inside this call, as it ends in StartMore; the
            // caller has already moved nextPackage on, so this job is not started twice.
            Fail(state, job, true, std::string("it cannot be read: ") + e.what());
            return;
        }
    }
    engine::FileWorkers::Run(
        [bytes, job, dest = DestPath(job)]() -> std::optional<std::string> {
            try {
                if (!*bytes) *bytes = HeldFiles::ReadBytes(job.source);
                const std::string dir = engine::Path::GetDirectoryName(dest);
                if (!dir.empty() && !engine::Directory::Exists(dir)) engine::Directory::CreateDirectory(dir);
                engine::File::WriteAllBytes(dest, (*bytes)->data(), (*bytes)->size(), engine::Durability::WritebackStarted);
            } catch (const engine::Exception& e) {
                return std::string("it cannot be read or written: ") + e.what();
            }
            // Frees the file's memory before the check; packageRunning stays set until Ended, so
            // the next package file is read only after that.
            bytes->reset();
            return std::nullopt;
        },
        [state, job](std::optional<std::string> problem) {
            if (state->cancelled) return;
            if (problem) {
                Fail(state, job, true, *problem);
                return;
            }
            Check(state, job, true, false);
        });
}

// A package job goes first when none is running, the other slots go to file jobs. With 1 package
// job and 25 file jobs the first call starts the package job and 19 file jobs, which makes 20; the
// other 6 start one by one as jobs end.
void StartMore(const std::shared_ptr<State>& state) {
    while (state->running < HeldFileReuse::kParallelLimit) {
        if (!state->packageRunning && state->nextPackage < state->packageJobs.size()) {
            StartPackageCopy(state, state->packageJobs[state->nextPackage++]);
        } else if (state->nextFile < state->fileJobs.size()) {
            StartFileCopy(state, state->fileJobs[state->nextFile++]);
        } else {
            break;
        }
    }
}

} // namespace

HeldFileReuse::HeldFileReuse(HeldFiles held) : m_Held(std::move(held)), m_State(std::make_shared<State>()) {}

HeldFileReuse::~HeldFileReuse() {
    // Set before the Cancel calls below, so the reports they cause return without starting more
    // copies.
    m_State->cancelled = true;
    auto copiers = std::move(m_State->copiers); // Cancel reports at once: walk a snapshot
    m_State->copiers.clear();
    for (auto& [name, copier] : copiers) copier->Cancel();
}

const std::vector<HeldFileReuse::Reused>& HeldFileReuse::reused() const { return m_State->reused; }

int HeldFileReuse::failed() const { return m_State->failed; }

engine::FrameTask HeldFileReuse::Run(std::vector<std::shared_ptr<VersionedRes>> wanted) {
    m_State->cancelled = true; // an earlier Run's late reports are its own
    m_State = std::make_shared<State>();
    // From here the run works on its own pointer; nothing after the co_await reads a member of
    // this object.
    auto state = m_State;
    for (const auto& target : wanted) {
        // The first usable source decides: if its copy fails, the target is left to the download
        // and the later sources are not tried.
        for (const HeldFiles::Source& source : m_Held.Find(target->md5())) {
            // The target's own name in the hot-update directory is where the copy goes.
            if (source.place == HeldFiles::Place::HotUpdate && source.entry->versionedFileName() == target->versionedFileName())
                continue;
            (HeldFiles::FilePath(source) ? state->fileJobs : state->packageJobs).push_back({target, source});
            break;
        }
    }
    if (state->fileJobs.empty() && state->packageJobs.empty()) co_return;
    StartMore(state);
    // Ended lowers running and refills the slots in one call, so a frame that sees 0 knows that
    // both queues are used up.
    engine::WaitUntil ended{[state] { return state->running == 0; }};
    co_await ended;
    int64_t bytes = 0;
    int linked = 0;
    for (const Reused& r : state->reused) {
        bytes += r.entry->size();
        linked += r.linked ? 1 : 0;
    }
    engine::Debug::Log(engine::Format("Held files reused instead of downloaded: {0} ({1} bytes; {2} as a second name), "
                                      "{3} left to download",
                                      state->reused.size(), bytes, linked, state->failed));
}

} // namespace vela
