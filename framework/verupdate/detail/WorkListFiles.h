#pragma once
// Reading a work list that an earlier run left, for the resource updater.
#include <memory>
#include <string>

namespace vela::detail {

// The previous work list at `path` with the completions of its journal
// (WorkListJournal) replayed; none, with a warning, when it is missing or
// cannot be read. Made for DownloadListTxt and CopyListTxt.
template <class List>
std::unique_ptr<List> ReadPreviousWorkList(const std::string& path);

} // namespace vela::detail
