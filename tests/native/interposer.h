// An interposing JNIEnv: a copy of the real function table whose entries
// record every call and can be told to fail, so that call orders and failure
// paths a healthy JVM never shows can be checked against the real JVM.
#ifndef MORVANT_TESTS_INTERPOSER_H
#define MORVANT_TESTS_INTERPOSER_H

#include <jni.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace morvant::test {

struct JniCall {
    std::string name;  // "FindClass"
    std::string text;  // "FindClass(\"java/lang/System\")"
    void *caller;      // return address: which code made the call
};

class Interposer {
  public:
    // Interposes on the JVM of real; only one interposer may be active.
    explicit Interposer(JNIEnv *real);
    ~Interposer();
    Interposer(const Interposer &) = delete;
    Interposer &operator=(const Interposer &) = delete;

    // The interposing environment of the calling thread (attached threads
    // only); hand it to the code under test.
    JNIEnv *Env();

    std::vector<JniCall> Calls() const;
    std::vector<std::string> Texts() const;  // the calls as text, in order
    std::vector<std::string> Names() const;  // just the function names
    int Count(const std::string &name) const;
    void Clear();

    // Makes calls of function fail: after `skip` calls that go through, the
    // next `times` (negative: all) return the failure value (null, 0, or -1
    // for an int result) without reaching the JVM, and raise an exception of
    // class `exception` first when it is not null.
    void Fail(const std::string &function, const char *exception = nullptr, int skip = 0,
              int times = 1);

    // Every string argument equal to `from` reaches the JVM as `to` (the record
    // keeps `from`): lets a lookup succeed for a signature the JVM would refuse,
    // so that the code under test goes on with the signature it was given.
    void Substitute(const std::string &from, const std::string &to);

    // Internal: used by the table's entries.
    bool Record(const char *name, std::string text, void *caller);
    const char *FailureException(const char *name) const;
    const char *Substitution(const char *s) const;
    static Interposer *Active();

  private:
    struct Failure {
        std::string function;
        std::string exception;
        int skip;
        int times;
    };
    JavaVM *vm_;
    mutable std::mutex mutex_;
    std::vector<JniCall> calls_;
    std::vector<Failure> failures_;
    std::vector<std::pair<std::string, std::string>> substitutions_;
};

}  // namespace morvant::test

#endif
