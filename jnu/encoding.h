// Process-wide platform encoding state, shared by both conversion directions.
#ifndef MORVANT_JNU_ENCODING_H
#define MORVANT_JNU_ENCODING_H

#include <jni.h>

#include <atomic>
#include <cstddef>

namespace morvant::jnu {

enum EncodingMode : int {
    ModeUndetermined = 0,  // converts as ISO-8859-1 until detection succeeds
    ModeGeneral = 1,       // converts through java.lang.String
    ModeLatin1 = 2,
    ModeWindows1252 = 3,
    ModeAscii = 4,
};

// The detected mode (an EncodingMode), ModeUndetermined until a detection
// succeeds.
extern std::atomic<int> platformEncodingMode;

// What DetectedConversionMode answers when detection left an exception
// pending.
constexpr int NoConversion = -1;

// The mode once detection has run: an EncodingMode, or NoConversion.
int DetectedConversionMode(JNIEnv *env);

// The mode to convert in, running detection while none is determined. False
// when detection left an exception pending: the conversion must then end
// with null and make no further JNI call. Inline: every conversion asks, and
// a short one costs little more than the call. Detection gets no pointer to
// mode: a local whose address a call takes costs its caller a stack canary.
inline bool ConversionMode(JNIEnv *env, EncodingMode &mode) {
    int current = platformEncodingMode.load(std::memory_order_acquire);
    if (current == ModeUndetermined) {
        current = DetectedConversionMode(env);
        if (current == NoConversion) return false;
    }
    mode = static_cast<EncodingMode>(current);
    return true;
}

// The value of "sun.jnu.encoding"; set before ModeGeneral is published.
jstring PlatformEncodingName();
jmethodID GetBytesWithCharsetId();
jmethodID NewStringWithCharsetId();

// Whether the platform encoding's bytes, where they hold no '?', name their
// string exactly: a charset that encodes every character it can hold as
// itself and puts '?' for every other (UTF-8, US-ASCII, ISO-8859-1). Any
// other needs its bytes decoded again to tell.
bool OnlyQuestionMarksLose();

// Whether java.nio.charset.Charset supports the platform encoding; asked
// until it first answers true. A failed query answers false and clears its
// exception.
jboolean IsPlatformEncodingSupported(JNIEnv *env);

// A Java string of bytes in the platform encoding: String's constructor with
// the encoding's name, or the default charset's while the encoding is not
// known to be supported. Null with the exception pending when it fails.
jstring StringOfPlatformBytes(JNIEnv *env, jbyteArray bytes);

// What a conversion does with a string whose platform string would not
// name it exactly: a character the platform encoding cannot hold, one whose
// byte decodes as another (windows-1252 passes U+0080 to U+009F through as
// bytes 0x80 to 0x9F, which name other characters there), or a U+0000 that
// would end the C string early.
enum class Unmappable {
    Replace,  // '?' (or the charset's replacement) in its place, C1 controls as
              // their bytes; U+0000 as a zero byte
    Refuse,   // no platform string at all: null, with no exception pending
};

// JNU_GetStringPlatformChars, refusing such strings when asked to.
const char *PlatformChars(JNIEnv *env, jstring str, Unmappable unmappable = Unmappable::Replace);

// Size of a platform string buffer for length converted bytes: length plus
// one, at least 4.
inline std::size_t PlatformBufferSize(std::size_t length) {
    return length < 3 ? 4 : length + 1;
}

}  // namespace morvant::jnu

#endif
