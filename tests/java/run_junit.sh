#!/bin/sh
# Runs the JUnit console launcher (the command line given) and fails on any
# JNI warning that -Xcheck:jni printed, since CheckJNI never fails a run by
# itself.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$@" > "$log" 2>&1
status=$?
cat "$log"
if grep -E "WARNING in native method|FATAL ERROR in native method|WARNING: JNI local refs" "$log" > /dev/null; then
    echo "run_junit: JNI warnings above fail this run" >&2
    exit 1
fi
exit $status
