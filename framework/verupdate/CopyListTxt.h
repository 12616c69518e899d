#pragma once
// The copy work list ("CopyList.txt"): pending copies by versioned file name,
// in list order.
#include "framework/core/DictionaryTxt.h"
#include "framework/verupdate/CopyItem.h"

#include <string>

namespace vela {

class CopyListTxt : public DictionaryTxt<std::string, CopyItem> {};

} // namespace vela
