/* Runs consumer.dll against morvant.dll under the scripted JNI environment
 * and checks what each of its calls gave (run under Wine on Linux). */
#include <stdio.h>
#include <string.h>

#include "check.h"
#include "consumer.h"
#include "scripted_env.h"

/* In windows-1252 these units are the three bytes 80 2D E9, but the UTF-8 form takes six, so using
   the wrong encoding changes the length. */
MORVANT_FAKE_STRING(euroString, "\xe2\x82\xac-\xc3\xa9", 0x20AC, '-', 0xE9);

int main(void) {
    JNIEnv *env = ScriptJni();
    char bytes[16];
    /* Unbuffered, so that messages printed before a crash in a null table slot are not lost. */
    setvbuf(stdout, NULL, _IONBF, 0);

    /* First: later calls may have the class cached. */
    jclass stringClass = ConsumerStringClass(env);
    /* The && order matters: foundClass is compared before the second call, which must return the
       same class. */
    Check(stringClass != NULL && scriptedJni.foundClass != NULL &&
              strcmp(scriptedJni.foundClass, "java/lang/String") == 0 &&
              ConsumerStringClass(env) == stringClass,
          "JNU_ClassString");

    ConsumerThrow(env, "from the consumer");
    Check(scriptedJni.thrownClass != NULL &&
              strcmp(scriptedJni.thrownClass, "java/lang/IllegalStateException") == 0 &&
              scriptedJni.thrownMessage != NULL &&
              strcmp(scriptedJni.thrownMessage, "from the consumer") == 0,
          "JNU_ThrowByName");

    jint tripled = ConsumerTriple(env, "org/x/Y", 14);
    /* 3 * 14 + 1 = 43; an exception would show as -1. */
    Check(tripled == 43, "JNU_CallStaticMethodByName: %ld", (long)tripled);

    jlong answer = ConsumerAnswer(env, scriptedJni.anObject, 5);
    /* Both 32-bit halves are nonzero and different, so a truncated or swapped jlong fails. */
    Check(answer == 0x1122334455667705LL, "JNU_CallMethodByName: %llx", (long long)answer);

    jlong when = ConsumerWhen(env, scriptedJni.anObject);
    Check(when == -0x0102030405060708LL, "JNU_GetFieldByName: %llx", (long long)when);

    int n = ConsumerPlatformBytes(env, (jstring)&euroString, bytes, (int)sizeof bytes);
    Check(n == 3 && memcmp(bytes, "\x80-\xe9", 3) == 0, "JNU_GetStringPlatformChars: %d bytes", n);

    jstring s = ConsumerNewString(env, "a\x80");
    /* Byte 0x80 must become the single unit 0x20AC. The recorded units are those of the last
       NewString call. */
    Check(s == scriptedJni.newString && scriptedJni.newStringLength == 2 &&
              scriptedJni.newStringChars[0] == 'a' && scriptedJni.newStringChars[1] == 0x20AC,
          "JNU_NewStringPlatform and NewStringPlatform");

    return CheckSummary();
}
