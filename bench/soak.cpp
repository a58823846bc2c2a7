// Soak run: a million conversions in each direction, a million calls and
// field reads by name, then a million bridge calls, reporting the resident
// memory before and after each. The utility layer keeps nothing per call, so
// its figures must stay flat; the bridge keeps what it hands the engine, so
// its growth per call is reported.
//
//   morvant_soak <sun.jnu.encoding value> [calls] [extra JVM option]
#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <morvant/jnu.h>

#include "embedded_jvm.h"
#include "org_tessaline_ihm_mediaplayer_WVLC_Morvant.h"

namespace {

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

// Two rounds of calls: the first also warms the JVM up (its heap pages, the
// compiled code of the methods called), the second shows what stays per call.
template <typename Body>
void Soak(JNIEnv *env, const char *what, long calls, Body body) {
    body();  // first use (detection, caches) outside the figures
    env->ExceptionClear();
    for (const char *round : {"first", "second"}) {
        const long before = ResidentKb();
        for (long i = 0; i < calls; ++i) body();
        const long after = ResidentKb();
        std::printf("%-34s %-6s %8ld calls  VmRSS %7ld kB -> %7ld kB  (%+7ld kB, %6.1f B/call)\n",
                    what, round, calls, before, after, after - before,
                    1024.0 * static_cast<double>(after - before) / static_cast<double>(calls));
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: morvant_soak ENCODING [CALLS] [JVM_OPTION]\n");
        return 2;
    }
    const long calls = argc > 2 ? std::atol(argv[2]) : 1000000;
    // A small fixed Java heap: its garbage (the general path's byte arrays,
    // the new strings) stops adding pages early, and what grows after is
    // native memory.
    JavaVM *vm = nullptr;
    JNIEnv *env = nullptr;
    if (!morvant::test::StartJvm({std::string("-Djava.class.path=") + MORVANT_SOAK_CLASSPATH,
                                  std::string("-Dsun.jnu.encoding=") + argv[1], "-Xms64m",
                                  "-Xmx64m", argc > 3 ? argv[3] : "-Xss2m"},
                                 &vm, &env))
        return 2;

    std::printf("sun.jnu.encoding=%s\n", argv[1]);
    const jchar units[] = {u'S', u'o', u'a', u'k', u' ', 0x00E9, 0x20AC, u' ', u'1', u'2'};
    jstring text = env->NewString(units, 10);
    Soak(env, "JNU_GetStringPlatformChars+Release", calls, [&] {
        const char *s = JNU_GetStringPlatformChars(env, text, nullptr);
        JNU_ReleaseStringPlatformChars(env, text, s);
    });
    Soak(env, "JNU_NewStringPlatform", calls,
         [&] { env->DeleteLocalRef(JNU_NewStringPlatform(env, "Soak \xE9 12")); });
    Soak(env, "JNU_CallStaticMethodByName", calls, [&] {
        jboolean thrown = JNI_FALSE;
        JNU_CallStaticMethodByName(env, &thrown, "java/lang/Math", "abs", "(I)I", -7);
    });
    Soak(env, "JNU_GetStaticFieldByName", calls, [&] {
        jboolean thrown = JNI_FALSE;
        JNU_GetStaticFieldByName(env, &thrown, "java/lang/Integer", "MAX_VALUE", "I");
    });

    jstring engine = env->NewStringUTF(MORVANT_SOAK_ENGINE);
    if (Java_org_tessaline_ihm_mediaplayer_WVLC_Morvant_VLC_1LoadLibrary(env, nullptr, engine) !=
        1) {
        std::fprintf(stderr, "cannot load the soak engine\n");
        return 1;
    }
    // Two platform strings of 11 and 13 bytes per call, kept by design.
    jstring name = env->NewStringUTF("soak-name!");
    jstring value = env->NewStringUTF("soak-value!!");
    Soak(env, "VLC_VariableSetString (kept)", calls, [&] {
        Java_org_tessaline_ihm_mediaplayer_WVLC_Morvant_VLC_1VariableSetString(env, nullptr, 1,
                                                                               name, value);
    });
    return env->ExceptionCheck() ? 1 : 0;
}
