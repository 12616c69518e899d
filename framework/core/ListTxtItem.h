#pragma once
// The base of items held in a list table (ListTxt).
#include "framework/core/LinesTxtItem.h"

namespace vela {

class ListTxtItem : public LinesTxtItem {};

} // namespace vela
