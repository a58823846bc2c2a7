// The JVM that the native tests run in: created once per test process by
// main(), on the main thread.
#ifndef MORVANT_TESTS_JVM_H
#define MORVANT_TESTS_JVM_H

#include <gtest/gtest.h>
#include <jni.h>

#include <string>

#include "embedded_jvm.h"

namespace morvant::test {

JavaVM *Vm();
JNIEnv *MainEnv();  // the real environment of the main thread

// A pending exception's class name ("java/lang/NullPointerException") and
// message, then cleared; empty name when none was pending.
struct Thrown {
    std::string className;
    std::string message;
    bool hasMessage = false;
};
Thrown TakeException(JNIEnv *env);

std::string JavaString(JNIEnv *env, jstring s);  // its UTF-16 as UTF-8

// All eight bytes of a jvalue in memory order, as hex: compares every byte,
// members and padding alike.
std::string Hex(const jvalue &v);

// Runs each test in a local frame of its own, so local references do not
// pile up in the main thread's frame.
class JvmTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    JNIEnv *env_ = nullptr;
};

}  // namespace morvant::test

#endif
