// Targets and target options arrive in the JNI's modified UTF-8; libvlc wants standard UTF-8.
#ifndef MORVANT_ADAPTER_MODIFIED_UTF8_H
#define MORVANT_ADAPTER_MODIFIED_UTF8_H

#include <string>

namespace morvant::adapter {

// Rewrites each supplementary character (two 3-byte surrogate sequences) as one 4-byte sequence
// and copies every other byte as it stands. Returns false for an embedded U+0000 (C0 80), which
// no path or option holds.
bool ModifiedUtf8ToUtf8(const char *in, std::string &out);

}  // namespace morvant::adapter

#endif  // MORVANT_ADAPTER_MODIFIED_UTF8_H
