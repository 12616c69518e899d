#pragma once
// A line-based table whose items are held by key, in insertion order (for a
// table read from a file, the file's order). A second item with a key that is
// already present ends the read with engine::FormatException. GetDict hands
// out the live map; reading or Init puts a new map in place.
#include "framework/core/DictionaryTxtItem.h"
#include "framework/core/LinesTxt.h"
#include "framework/core/LogValue.h"
#include "framework/core/OrderedDictionary.h"

#include <concepts>
#include <fmt/format.h>
#include <memory>
#include <vector>

namespace vela {

template <class TKey, class TValue>
    requires std::derived_from<TValue, DictionaryTxtItem<TKey>> && std::default_initializable<TValue>
class DictionaryTxt : public LinesTxt<TValue> {
public:
    using Dict = OrderedDictionary<TKey, std::shared_ptr<TValue>>;

    const std::shared_ptr<Dict>& GetDict() const { return m_Dict; }

protected:
    void OnInit() override { m_Dict = std::make_shared<Dict>(); }
    std::shared_ptr<TValue> OnCreateLinItem(int32_t) override { return std::make_shared<TValue>(); }
    void OnPostReadLineItem(std::shared_ptr<TValue> item) override {
        TKey key = item->GetKey();
        if (!m_Dict->TryAdd(key, std::move(item))) {
            throw engine::FormatException(fmt::format("duplicate key \"{}\"", LogValue(key).text()));
        }
    }
    std::vector<std::shared_ptr<TValue>> OnWriteLineItems() override {
        std::vector<std::shared_ptr<TValue>> items;
        items.reserve(m_Dict->Count());
        for (const auto& [key, item] : *m_Dict) items.push_back(item);
        return items;
    }

    std::shared_ptr<Dict> m_Dict = std::make_shared<Dict>();
};

} // namespace vela
