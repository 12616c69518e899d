#pragma once
// The asset-to-bundle table, stored as the raw file "Txts/Asset2AB.txt": for
// every load path by which the game asks for an asset, the bundle that holds
// it and the asset's name inside that bundle. One line per asset:
//
//   loadPath;abName;assetPath
#include "framework/core/DictionaryTxt.h"
#include "framework/core/DictionaryTxtItem.h"

#include <string>

namespace vela {

class Asset2ABItem : public DictionaryTxtItem<std::string> {
public:
    Asset2ABItem() = default;
    Asset2ABItem(std::string loadPath, std::string abName, std::string assetPath);

    const std::string& loadPath() const { return m_loadPath; }
    const std::string& abName() const { return m_abName; }
    const std::string& assetPath() const { return m_assetPath; }

    std::string GetKey() const override { return m_loadPath; }

protected:
    void OnParseLine(const std::string& trimedLine) override;
    std::string OnCombineLine() const override;

private:
    std::string m_loadPath;
    std::string m_abName;
    std::string m_assetPath;
};

class Asset2ABTxt : public DictionaryTxt<std::string, Asset2ABItem> {};

} // namespace vela
