// Size of the embedded page and the cost of answering a request for its main script.

#include "assets.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main() {
    auto table = zandrel::embeddedAssets();
    std::size_t plain = 0, compressed = 0;
    const zandrel::AssetEntry* script = nullptr;
    for (const auto& entry : table) {
        plain += entry.plainSize;
        compressed += entry.compressedSize;
        if (entry.path.starts_with("/assets/index-") && entry.path.ends_with(".js")) script = &entry;
    }
    std::printf("embedded page: %zu files, %.1f KiB plain, %.1f KiB Brotli (%.1f%%)\n", table.size(), plain / 1024.0,
                compressed / 1024.0, 100.0 * compressed / plain);
    if (!script) return 1;

    std::vector<double> micros;
    for (int i = 0; i < 200; ++i) {
        auto start = std::chrono::steady_clock::now();
        auto asset = zandrel::resolveAsset(table, script->path);
        auto end = std::chrono::steady_clock::now();
        if (!asset) return 1;
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(micros.begin(), micros.end());
    std::printf("resolve + decompress %.*s (%.1f KiB -> %.1f KiB): median %.0f us, p90 %.0f us\n",
                static_cast<int>(script->path.size()), script->path.data(), script->compressedSize / 1024.0,
                script->plainSize / 1024.0, micros[micros.size() / 2], micros[micros.size() * 9 / 10]);
}
