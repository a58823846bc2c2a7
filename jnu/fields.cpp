// Reading and writing instance and static fields by name and type signature.
#include <morvant/jnu.h>

#include <cstdarg>
#include <type_traits>

#include "by_name.h"
#include "scoped.h"

namespace morvant::jnu {
namespace {

// Room for three references, the class (the object's run-time class, so that
// inherited fields are found, or the class named), the field ID, one access
// by access(cls, id); the class reference goes before the flag is stored.
// Target is jobject for the instance forms and the class name for the static
// ones.
template <typename Target, typename Access>
void WithField(JNIEnv *env, Target target, const char *name, const char *sig, Access access) {
    if (env->EnsureLocalCapacity(3) < 0) return;
    if constexpr (std::is_same_v<Target, jobject>) {
        const LocalRef<jclass> cls(env, env->GetObjectClass(target));
        if (jfieldID id = env->GetFieldID(cls, name, sig)) access(cls, id);
    } else {
        jclass found = env->FindClass(target);
        if (found == nullptr) return;
        const LocalRef<jclass> cls(env, found);
        if (jfieldID id = env->GetStaticFieldID(cls, name, sig)) access(cls, id);
    }
}

// The one access by the signature's type character; any other character
// ends the VM with the caller's message.
template <typename Target, typename Access>
void ByName(JNIEnv *env, jboolean *hasException, Target target, const char *name, const char *sig,
            const char *fatalMessage, Access access) {
    WithField(env, target, name, sig, [&](jclass cls, jfieldID id) {
        if (!WithValueKind(sig[0], [&](auto kind) { access(kind, cls, id); })) {
            env->FatalError(fatalMessage);
        }
    });
    StoreExceptionFlag(env, hasException);
}

}  // namespace
}  // namespace morvant::jnu

using namespace morvant::jnu;

extern "C" {

JNIEXPORT jvalue JNICALL JNU_GetFieldByName(JNIEnv *env, jboolean *hasException, jobject obj,
                                            const char *name, const char *sig) {
    jvalue result = ZeroValue();
    ByName(env, hasException, obj, name, sig, "JNU_GetFieldByName: illegal signature",
           [&](auto kind, jclass, jfieldID id) { kind.Get(env, result, obj, id); });
    return result;
}

JNIEXPORT void JNU_SetFieldByName(JNIEnv *env, jboolean *hasException, jobject obj,
                                  const char *name, const char *sig, ...) {
    va_list args;
    va_start(args, sig);
    ByName(env, hasException, obj, name, sig, "JNU_SetFieldByName: illegal signature",
           [&](auto kind, jclass, jfieldID id) { kind.Set(env, obj, id, args); });
    va_end(args);
}

JNIEXPORT jvalue JNICALL JNU_GetStaticFieldByName(JNIEnv *env, jboolean *hasException,
                                                  const char *className, const char *name,
                                                  const char *sig) {
    jvalue result = ZeroValue();
    ByName(env, hasException, className, name, sig, "JNU_GetStaticFieldByName: illegal signature",
           [&](auto kind, jclass cls, jfieldID id) { kind.GetStatic(env, result, cls, id); });
    return result;
}

JNIEXPORT void JNU_SetStaticFieldByName(JNIEnv *env, jboolean *hasException, const char *className,
                                        const char *name, const char *sig, ...) {
    va_list args;
    va_start(args, sig);
    ByName(env, hasException, className, name, sig, "JNU_SetStaticFieldByName: illegal signature",
           [&](auto kind, jclass cls, jfieldID id) { kind.SetStatic(env, cls, id, args); });
    va_end(args);
}

}  // extern "C"
