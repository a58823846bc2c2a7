#!/bin/sh
# Runs the JUnit console launcher (the command line given) and fails on any
# JNI warning that -Xcheck:jni printed, since CheckJNI never fails a run by
# itself, and on a newer JDK's warning that a restricted method was called
# without native access enabled.
# MORVANT_JAVA_PRELOAD (sanitizer builds): the sanitizer runtime, preloaded
# into the java launcher alone, not into this shell and its tools.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if [ -n "$MORVANT_JAVA_PRELOAD" ]; then
    LD_PRELOAD="$MORVANT_JAVA_PRELOAD" "$@" > "$log" 2>&1
else
    "$@" > "$log" 2>&1
fi
status=$?
cat "$log"
# MORVANT_JNI_WARNING_ALLOWED: a pattern for the first frame of the JDK's own natives whose
# CheckJNI warnings are the JDK's, not the code under test's (the window tests: AWT's fonts).
if [ -n "${MORVANT_JNI_WARNING_ALLOWED:-}" ]; then
    # A warning is allowed by the first frame line after it (warnings of two threads may come
    # one after the other, and other output between): one with no frame line is unexpected.
    awk -v allowed="$MORVANT_JNI_WARNING_ALLOWED" '
        /WARNING in native method/ { warnings++; next }
        warnings && /^[[:space:]]*at / { warnings = 0; if ($0 ~ allowed) next; print "unexpected" }
        /FATAL ERROR in native method|WARNING: JNI local refs|WARNING: A restricted method/ { print "unexpected" }
        END { if (warnings) print "unexpected" }
    ' "$log" | grep -q unexpected
else
    grep -E "WARNING in native method|FATAL ERROR in native method|WARNING: JNI local refs|WARNING: A restricted method" "$log" > /dev/null
fi
if [ $? = 0 ]; then
    echo "run_junit: JNI or native-access warnings above fail this run" >&2
    exit 1
fi
exit $status
