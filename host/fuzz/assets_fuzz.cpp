// libFuzzer target: any request path against the embedded page. The resolver may answer or
// refuse, but must never crash, and an answer always names its content type.

#include "asset_table.hpp"
#include "assets.hpp"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    std::string_view path(reinterpret_cast<const char*>(data), size);
    (void)zandrel::percentDecode(path);
    auto asset = zandrel::resolveAsset(zandrel::embeddedAssets(), path);
    if (asset && asset.value().contentType.empty()) std::abort();
    return 0;
}
