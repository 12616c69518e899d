/*
 * Starts two downloads side by side, the index and its detached signature, and lets a frame task
 * wait until their results settle the matter or the deadline passes. Each download reports into a
 * shared answer record; the task marks both records as over before it cancels what still runs,
 * then decides from what they hold. A body is handed to the parser once the signature over its
 * bytes has verified. Every outcome but a verified, parsed index leaves the caller's pointer null
 * and writes one log line.
 */
#include "framework/verupdate/PatchIndexFetch.h"

#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/Format.h"
#include "engine/core/LogText.h"
#include "engine/core/Time.h"
#include "framework/verupdate/FileFetcher.h"
#include "framework/verupdate/VerUpdatePathUtility.h"
#include "framework/verupdate/VersionedResManifestSignature.h"

namespace vela {

namespace {

// What one of the two fetches brought; shared with its callbacks, which a
// Cancel at the end of the wait may still call.
struct Answer {
    bool answered = false;
    bool over = false; // the wait has ended: later reports are ignored
    // Set by a success alone, so an answered record without a body means the fetch failed and the
    // two error fields say how.
    std::optional<engine::Bytes> body;
    FetchFileErrorType errorType = FetchFileErrorType::None;
    int64_t errorCode = 0;
};

// The callbacks share ownership of the answer, so a late report still has a valid record to look
// at after the task has finished. The caller keeps the returned fetcher to be able to cancel it.
std::shared_ptr<FileFetcher> StartFetch(const std::string& name, int64_t maxBytes, const std::shared_ptr<Answer>& answer) {
    auto fetcher = std::make_shared<FileFetcher>(VerUpdatePathUtility::GetResDownloadURL(name), 0, 0);
    fetcher->SetMaxBodyBytes(maxBytes);
    fetcher->Fetch(FileFetcher::OnBytes([answer](const engine::Bytes& body) {
                       if (answer->over) return;
                       answer->body = body;
                       answer->answered = true;
                   }),
                   FileFetcher::OnFetchFailure([answer](FetchFileErrorType type, int64_t code) {
                       if (answer->over) return;
                       answer->errorType = type;
                       answer->errorCode = code;
                       answer->answered = true;
                   }));
    return fetcher;
}

std::string FailureText(const Answer& answer) {
    if (!answer.answered) return "it did not come in time";
    return engine::Format("{0} {1}", FetchFileErrorTypeName(answer.errorType), answer.errorCode);
}

} // namespace

// The signature covers the file as served, still compressed, so it is checked before anything is
// decompressed or parsed. The manifest name goes to the parser as well: an index signed with the
// right key but published for another manifest is refused there.
std::optional<PatchIndex> PatchIndexFetch::Check(const engine::Bytes& file, const engine::Bytes& signature,
                                                 const std::string& manifestName, std::string& problem) {
    if (!VerifyVersionedResManifestSignature(file, signature)) {
        problem = "its signature does not match";
        return std::nullopt;
    }
    try {
        return PatchIndex::FromFile(file, manifestName);
    } catch (const engine::Exception& e) {
        problem = e.what();
        return std::nullopt;
    }
}

// The name is taken by value because the task outlives the call across its wait; `index` is a
// reference, so the caller's pointer must live until the task ends.
engine::FrameTask PatchIndexFetch::Fetch(std::string manifestName, std::shared_ptr<const PatchIndex>& index) {
    index.reset();
    const std::string indexName = PatchIndex::IndexName(manifestName);
    const std::string signatureName = VersionedResManifestSignatureName(indexName);
    auto file = std::make_shared<Answer>();
    auto signature = std::make_shared<Answer>();
    // Both at once: the signature is small and the index usually too.
    std::shared_ptr<FileFetcher> fileFetch = StartFetch(indexName, kMaxFileBytes, file);
    std::shared_ptr<FileFetcher> signatureFetch = StartFetch(signatureName, kMaxSignatureBytes, signature);
    const double deadline = engine::Time::time() + kWaitSeconds;
    // A failed signature does not end the wait early: if it fails after 1 second and the index
    // comes after 5, the wait ends at 5. The index's own answer is needed to tell a server without
    // one from a refused one.
    engine::WaitUntil answered{[file, signature, deadline] {
        // A missing index ends the wait whatever its signature does.
        const bool noIndex = file->answered && !file->body;
        return (file->answered && signature->answered) || noIndex || engine::Time::time() > deadline;
    }};
    co_await answered;
    // Whatever still runs ends now; its reports are ignored.
    file->over = signature->over = true;
    if (!file->answered) fileFetch->Cancel();
    if (!signature->answered) signatureFetch->Cancel();

    const std::string quoted = engine::QuoteForLog(indexName);
    // A 404 is the normal answer of a server without patches, so it is logged as plain
    // information; other failures go on to the warning at the end.
    if (file->answered && !file->body && file->errorType == FetchFileErrorType::HttpError && file->errorCode == 404) {
        engine::Debug::Log("The server offers no patch index " + quoted + ": whole files only");
        co_return;
    }
    // Filled by a branch below or, in the last condition, by Check itself. Success returns from
    // inside the chain, so reaching the end means a refusal with its reason set.
    std::string problem;
    if (!file->body) {
        problem = "the index was not fetched: " + FailureText(*file);
    } else if (!signature->body) {
        problem = "its signature was not fetched: " + FailureText(*signature);
    } else if (auto checked = Check(*file->body, *signature->body, manifestName, problem)) {
        size_t patches = 0, copies = 0;
        for (const PatchIndexItem& item : checked->Items()) (item.kind == PatchIndexItem::Kind::Patch ? patches : copies)++;
        engine::Debug::Log(engine::Format("The patch index {0} is used: {1} patches, {2} compressed copies", quoted, patches,
                                          copies));
        index = std::make_shared<const PatchIndex>(std::move(*checked));
        co_return;
    }
    engine::Debug::LogWarning("The patch index " + quoted + " is refused, whole files only: " + engine::QuoteForLog(problem));
}

} // namespace vela
