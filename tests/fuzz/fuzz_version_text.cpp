// Version texts from a server: parsing never fails but by refusing, and the
// order is a total order on what parses (reflexive, antisymmetric, consistent).
#include "framework/verupdate/VersionText.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string all(reinterpret_cast<const char*>(data), size);
    const size_t cut = all.find('|');
    const std::string a = all.substr(0, cut);
    const std::string b = cut == std::string::npos ? a : all.substr(cut + 1);
    auto pa = vela::VersionText::Parse(a);
    auto pb = vela::VersionText::Parse(b);
    if (pa && (pa->size() < 2 || pa->size() > 4)) std::abort();
    if (!pa || !pb) return 0;
    const int ab = vela::VersionText::Compare(a, b);
    const int ba = vela::VersionText::Compare(b, a);
    if ((ab < 0) != (ba > 0) || (ab == 0) != (ba == 0)) std::abort();
    if (vela::VersionText::Compare(a, a) != 0) std::abort();
    if ((ab == 0) != (*pa == *pb)) std::abort();
    return 0;
}
