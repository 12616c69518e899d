#pragma once
// The base of items held in a dictionary table (DictionaryTxt): an item knows
// its own key once its line is parsed.
#include "framework/core/LinesTxtItem.h"

namespace vela {

template <class TKey>
class DictionaryTxtItem : public LinesTxtItem {
public:
    virtual TKey GetKey() const = 0;
};

} // namespace vela
