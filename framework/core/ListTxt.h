#pragma once
// A line-based table whose items are held in file order in a list. GetList
// hands out the live list: callers may read and change it and write it back.
// Reading or Init puts a new list in place; a list handed out earlier keeps
// its items.
#include "framework/core/LinesTxt.h"
#include "framework/core/ListTxtItem.h"

#include <concepts>
#include <memory>
#include <vector>

namespace vela {

template <class T>
    requires std::derived_from<T, ListTxtItem> && std::default_initializable<T>
class ListTxt : public LinesTxt<T> {
public:
    using List = std::vector<std::shared_ptr<T>>;

    const std::shared_ptr<List>& GetList() const { return m_List; }

protected:
    void OnInit() override { m_List = std::make_shared<List>(); }
    std::shared_ptr<T> OnCreateLinItem(int32_t) override { return std::make_shared<T>(); }
    void OnPostReadLineItem(std::shared_ptr<T> item) override { m_List->push_back(std::move(item)); }
    std::vector<std::shared_ptr<T>> OnWriteLineItems() override { return *m_List; }

    std::shared_ptr<List> m_List = std::make_shared<List>();
};

} // namespace vela
