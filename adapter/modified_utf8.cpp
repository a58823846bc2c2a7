/*
 * Converts in one pass over the input, joining surrogate pairs and copying other bytes unchanged,
 * without validating them.
 */
#include "modified_utf8.h"

#include <cstring>

namespace morvant::adapter {
namespace {

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// ED A0..AF xx ED B0..BF xx: a high surrogate followed by a low one.
bool IsSurrogatePair(const unsigned char *s) {
    return s[0] == 0xED && (s[1] & 0xF0) == 0xA0 && IsContinuation(s[2]) && s[3] == 0xED &&
           (s[4] & 0xF0) == 0xB0 && IsContinuation(s[5]);
}

}  // namespace

bool ModifiedUtf8ToUtf8(const char *in, std::string &out) {
    out.clear();
    const auto *s = reinterpret_cast<const unsigned char *>(in);
    std::size_t length = std::strlen(in);
    for (std::size_t i = 0; i < length;) {
        unsigned char c = s[i];
        // On this return the output already holds the text before the null, so callers must not
        // use it.
        if (c == 0xC0 && i + 1 < length && s[i + 1] == 0x80) return false;
        // Needs six bytes left; a lone surrogate falls through and is copied.
        if (i + 5 < length && IsSurrogatePair(s + i)) {
            // For ED A0 BD ED B8 80, high is D83D and low is DE00, which gives U+1F600 and the
            // bytes F0 9F 98 80.
            unsigned high = 0xD000u | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
            unsigned low = 0xD000u | ((s[i + 4] & 0x3Fu) << 6) | (s[i + 5] & 0x3Fu);
            unsigned codePoint = 0x10000u + ((high - 0xD800u) << 10) + (low - 0xDC00u);
            out += static_cast<char>(0xF0 | (codePoint >> 18));
            out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (codePoint & 0x3F));
            i += 6;
            continue;
        }
        out += static_cast<char>(c);
        ++i;
    }
    return true;
}

}  // namespace morvant::adapter
