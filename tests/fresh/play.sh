#!/usr/bin/env bash
# The two things a new user does first, on a fresh minimal Debian 12 (mmdebstrap
# --variant=minbase, the host's apt sources and cache): the source tree, cloned there, plays its
# tone with scripts/play (exit 0, its progress and the player's output only); then the host
# build's libmorvant-dev and libmorvant-jni, installed there by apt with the dependencies they
# declare, serve the consumer project through the CMake package and through pkg-config, with
# JAVA_HOME unset.
#
#   play.sh SOURCE_DIR WORK_DIR DEBS_DIR
#
# Needs root, mmdebstrap and mounts (a mount namespace of its own, in which the host's
# /var/cache/apt/archives is bind-mounted into the root): skipped (77) with a message where one
# is missing. Everything mounted goes with the namespace when the run ends, however it ends.
# The root stays in WORK_DIR/root after a failure, and is removed after a success.
set -euo pipefail
source_dir=$1 work=$2 debs=$3
root=$work/root
cache=/var/cache/apt/archives

skip() {
    echo "fresh.play skipped: $*"
    exit 77
}
[ "$(id -u)" = 0 ] || skip "it needs root (mmdebstrap's root mode, mounts, chroot)"
command -v mmdebstrap >/dev/null || skip "mmdebstrap is not installed (scripts/test installs it)"
mkdir -p "$work/probe"
unshare --mount --propagation private mount --bind "$work/probe" "$work/probe" 2>/dev/null ||
    skip "mounts are refused here (unshare --mount, mount --bind)"

if [ "${FRESH_PLAY_INNER-}" != 1 ]; then
    shopt -s nullglob
    jni=("$debs"/libmorvant-jni_*.deb)
    dev=("$debs"/libmorvant-dev_*.deb)
    [ "${#jni[@]}" = 1 ] && [ "${#dev[@]}" = 1 ] || {
        echo "FAIL: no single libmorvant-jni and libmorvant-dev package in $debs" >&2
        exit 1
    }
    # The runs of every tree on the machine share the host's apt cache, whose lock apt does not
    # wait for: one at a time.
    lock=/run/lock/morvant-fresh-play.lock
    exec 9>"$lock"
    flock -w 900 9 || {
        echo "FAIL: another run has held $lock for 15 minutes" >&2
        exit 1
    }
    # Nothing can still be mounted below the root: every mount lived in a namespace now gone.
    rm -rf --one-file-system "$root"
    mkdir -p "$root"
    status=0
    FRESH_PLAY_INNER=1 unshare --mount --pid --fork --propagation private \
        "$0" "$source_dir" "$work" "$debs" || status=$?
    [ "$status" = 0 ] && rm -rf --one-file-system "$root"
    exit "$status"
fi

# ---- In a mount and PID namespace of its own from here on --------------------------------
started=$SECONDS
step() {
    echo "== $* (at $((SECONDS - started)) s)"
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# A command in the root, as its root user with a fresh login's environment.
in_root() {
    chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        HOME=/root LANG=C.UTF-8 ${JOBS:+JOBS=$JOBS} "$@"
}

# Where and how the host fetches Debian's packages: its sources, its proxy and date checks.
acquire=$(for key in Acquire::http::Proxy Acquire::https::Proxy Acquire::Check-Valid-Until \
                     Acquire::Check-Date; do
              apt-config dump --no-empty --format '%f "%v";%n' "$key"
          done)
sources=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true)
deb822=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
[ -n "$sources$deb822" ] || fail "the host has no apt sources"
# The host's release, whose libraries the packages were built against.
suite=$(. /etc/os-release && echo "${VERSION_CODENAME-}")
[ -n "$suite" ] || fail "no VERSION_CODENAME in /etc/os-release"

step "mmdebstrap --variant=minbase $suite"
# The package lists stay for the root's own apt; the cache is the host's during the run and
# is unmounted before mmdebstrap cleans it.
aptopt=()
[ -z "$acquire" ] || aptopt=(--aptopt="$acquire")
{
    [ -z "$sources" ] || echo "$sources"
    [ -z "$deb822" ] || echo "$deb822"
} | mmdebstrap --variant=minbase --mode=root --quiet "${aptopt[@]}" \
        --skip=essential/unlink,cleanup/apt/lists \
        --setup-hook="mkdir -p \"\$1$cache\" && mount --bind $cache \"\$1$cache\"" \
        --customize-hook="umount \"\$1$cache\"" \
        "$suite" "$root" - || fail "mmdebstrap failed"

mount --bind "$cache" "$root$cache"
mount -t proc proc "$root/proc"
[ -c "$root/dev/null" ] || mount --bind /dev "$root/dev"
# apt keeps its terminal log on a pseudo-terminal.
mkdir -p "$root/dev/pts"
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"

step "git clone into the root"
git clone --quiet "$source_dir" "$root/root/morvant" || fail "git clone $source_dir failed"

step "scripts/play in the root"
status=0
in_root sh -c 'cd /root/morvant && scripts/play' >"$work/play.out" 2>"$work/play.err" ||
    status=$?
echo "-- standard output:"
cat "$work/play.out"
echo "-- standard error:"
cat "$work/play.err"
[ "$status" = 0 ] || fail "scripts/play exited $status"
grep -q "^Done: 1 of 1 item played\.$" "$work/play.out" || fail "the tone did not play to its end"
# Its progress and the player's output, nothing of the build's.
noise=$(grep -E "Built target|^-- |not found|^\[ *[0-9]+%\]|^(Scanning|Consolidate|Building|Linking) " \
            "$work/play.out" "$work/play.err" || true)
[ -z "$noise" ] || fail "scripts/play printed the build's output:"$'\n'"$noise"
for test_package in libgtest-dev googletest junit5; do
    if in_root dpkg-query -W -f='${Status}\n' "$test_package" 2>/dev/null | grep -q "ok installed"; then
        fail "scripts/play installed $test_package, a package of the tests"
    fi
done

step "apt-get install libmorvant-dev libmorvant-jni"
mkdir -p "$root/tmp/debs"
cp "$debs"/libmorvant-jni_*.deb "$debs"/libmorvant-dev_*.deb "$root/tmp/debs/"
in_root sh -c 'DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
                   /tmp/debs/libmorvant-jni_*.deb /tmp/debs/libmorvant-dev_*.deb' ||
    fail "apt-get could not install the packages"

step "the consumer, through the CMake package and through pkg-config"
library=$(in_root dpkg-query -L libmorvant-jni | grep '/libmorvant\.so$') ||
    fail "libmorvant-jni holds no libmorvant.so"
in_root cmake -DSOURCE_DIR=/root/morvant/tests/consumer/project -DWORK_DIR=/tmp/consumer \
    -DPREFIX=/usr -DLIBRARY_DIR="${library%/*}" -DJAVA=java -DC_COMPILER=cc \
    -P /root/morvant/tests/consumer/run_consumer.cmake || fail "the consumer failed"
step "done"
