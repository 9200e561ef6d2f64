#pragma once
// Shared by the build-time embedders: binary data as C++ string literals, written only when changed.

#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>

namespace zandrel::tools {

// A string literal holding `bytes`, in lines of about 100 source characters.
inline std::string stringLiteral(std::span<const unsigned char> bytes) {
    std::string out = "\"";
    std::size_t lineStart = 0;
    for (unsigned char b : bytes) {
        bool plain = b >= 0x20 && b < 0x7F && b != '"' && b != '\\' && b != '?';
        if (plain) {
            out.push_back(static_cast<char>(b));
        } else {
            // Always three octal digits, so a following digit is never read into the escape.
            char escape[5] = {'\\', static_cast<char>('0' + (b >> 6)), static_cast<char>('0' + ((b >> 3) & 7)),
                              static_cast<char>('0' + (b & 7)), 0};
            out += escape;
        }
        if (out.size() - lineStart > 100) {
            out += "\"\n\"";
            lineStart = out.size();
        }
    }
    return out + "\"";
}

// Writes the file only when its content changes, so the build does not recompile for nothing.
inline bool writeIfChanged(const std::filesystem::path& path, const std::string& content) {
    std::ifstream existing(path, std::ios::binary);
    if (existing) {
        std::stringstream old;
        old << existing.rdbuf();
        if (old.str() == content) return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return static_cast<bool>(out);
}

}  // namespace zandrel::tools
