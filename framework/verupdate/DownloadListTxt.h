#pragma once
// The download work list ("DownloadList.txt"): pending downloads by versioned
// file name, in list order.
#include "framework/core/DictionaryTxt.h"
#include "framework/verupdate/DowloadItem.h"

#include <string>

namespace vela {

class DownloadListTxt : public DictionaryTxt<std::string, DowloadItem> {};

} // namespace vela
