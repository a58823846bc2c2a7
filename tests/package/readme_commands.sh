#!/usr/bin/env bash
# The shell command blocks of the READMEs, run as written on a Debian machine where JAVA_HOME
# is not set, against the Debian packages unpacked (dpkg -x) in place of installed:
#
#   readme_commands.sh SOURCE_DIR DEBS_DIR WORK_DIR C_SOURCE JDK
#
# - No command needs JAVA_HOME. A line with a placeholder (<...>, /path/to) is left aside.
# - Each "apt install ./build/package/FILE.deb ..." names packages that the build makes, with
#   each of them that another one it names depends on. They are unpacked into the block's own
#   root, and the block's later commands that they install (morvant-play --version) run there.
# - Each consumer build (cc ..., pkg-config ...) runs in a folder holding the C file it names
#   (C_SOURCE copied), against a root holding every package that the READMEs install: the
#   packages' /usr stands for the system's, and the host's JDKs for default-jdk-headless.
# - Every option that README.md gives scripts/play or morvant-play is one that the installed
#   morvant-play --help lists.
# - Every ```java block that is a whole class compiles as written (for Java 8) against the
#   installed jar; README.md's program then plays a short WAV file on the installed engine,
#   under -Xcheck:jni, with no warning.
set -euo pipefail
unset JAVA_HOME
source_dir=$1 debs_dir=$2 work=$3 c_source=$4 jdk=$5

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# Runs a README line in sh after a prelude, its output shown; the status is the line's.
run() {  # folder, prelude, line, environment assignments...
    local where=$1 prelude=$2 line=$3
    shift 3
    echo "\$ $line    (in $where)"
    (cd "$where" && env "$@" sh -c "$prelude$line" 2>&1) | sed 's/^/    /'
    return "${PIPESTATUS[0]}"
}

rm -rf "$work"
mkdir -p "$work"

# Every ```sh block of the READMEs as "file<TAB>block<TAB>line": continued lines joined,
# comments left out.
mapfile -t readmes < <(cd "$source_dir" && ls README.md */README.md */*/README.md 2>/dev/null |
                       grep -v '^build')
lines=$(cd "$source_dir" && awk '
    FNR == 1 { fence = ""; joined = "" }
    /^```/ {
        if (fence != "") { fence = "" } else { fence = substr($0, 4); if (fence == "") fence = "text"; n++ }
        next
    }
    fence == "sh" {
        line = joined $0
        if (line ~ /\\$/) { joined = substr(line, 1, length(line) - 1); next }
        joined = ""
        sub(/(^|[ \t]+)#.*$/, "", line)
        if (line !~ /^[ \t]*$/) print FILENAME "\t" n "\t" line
    }' "${readmes[@]}")

# Our packages: Package field -> file.
declare -A deb_of
for deb in "$debs_dir"/*.deb; do
    deb_of[$(dpkg-deb -f "$deb" Package)]=$deb
done

declare -A installed_all   # every package file that an install line names
declare -a consumer_lines
block_root=
last_block=
while IFS=$'\t' read -r file block line; do
    where="$file, block $block"
    if [[ $line =~ \<[^\>]+\>|/path/to ]]; then
        continue
    fi
    if [[ $line == *'$JAVA_HOME'* || $line == *'${JAVA_HOME'* ]]; then
        fail "$where needs JAVA_HOME, which a Debian machine does not set: $line"
        continue
    fi
    if [ "$file/$block" != "$last_block" ]; then
        last_block="$file/$block"
        block_root=
    fi
    command=${line#sudo }
    read -r -a words <<<"$command"
    if [[ "${words[0]} ${words[1]-}" =~ ^apt(-get)?\ install$ ]]; then
        names=()
        for word in "${words[@]:2}"; do
            [[ $word == *.deb ]] || continue
            # A file name, or a pattern of them (./libmorvant-*.deb), in the folder of the packages.
            mapfile -t files < <(cd "$debs_dir" && compgen -G "$(basename "$word")" || true)
            if [ "${#files[@]}" -eq 0 ]; then
                fail "$where installs $word, which the build does not make (it makes:" \
                     "$(cd "$debs_dir" && echo *.deb))"
                continue
            fi
            for name in "${files[@]}"; do
                names+=("$(dpkg-deb -f "$debs_dir/$name" Package)")
                installed_all[$name]=1
            done
        done
        # apt installs a local file's dependencies from the archive only: ours must be named.
        for package in "${names[@]}"; do
            depends=$(dpkg-deb -f "${deb_of[$package]}" Depends)
            IFS=',' read -r -a groups <<<"$depends"
            for group in "${groups[@]}"; do
                need=$(echo "$group" | sed 's/^ *//; s/[ (].*//')
                if [ -n "${deb_of[$need]-}" ] && [[ " ${names[*]} " != *" $need "* ]]; then
                    fail "$where installs $package without $need, which it depends on: $line"
                fi
            done
        done
        [ -n "$block_root" ] || block_root=$(mktemp -d "$work/block.XXXX")
        for package in "${names[@]}"; do
            dpkg -x "${deb_of[$package]}" "$block_root"
        done
        echo "\$ $line    ($where: unpacked ${names[*]})"
    elif [[ ${words[0]} == cc || ${words[0]} == gcc || ${words[0]} == pkg-config ]]; then
        consumer_lines+=("$where"$'\t'"$line")
    elif [ -n "$block_root" ] && [ -x "$block_root/usr/bin/${words[0]}" ]; then
        run "$work" "" "$line" PATH="$block_root/usr/bin:$PATH" ||
            fail "$where: '$line' failed with the packages it installs"
    fi
done <<<"$lines"

# The tree that the README's installs make, with the JDK that libmorvant-dev depends on.
root=$work/root
mkdir -p "$root/usr/lib"
for name in "${!installed_all[@]}"; do
    dpkg -x "$debs_dir/$name" "$root"
done
ln -s /usr/lib/jvm "$root/usr/lib/jvm"
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -dumpmachine)
# The compiler of a consumer build sees the root's /usr as /usr: its headers in the default
# search path, its directories in place of the ones named.
compilers='
for c in cc gcc; do
    eval "$c() { _compile $c \"\$@\"; }"
done
_compile() {
    compiler=$1
    shift
    for arg do
        shift
        case $arg in
            -I/usr/* | -L/usr/*) arg="${arg%%/usr/*}$ROOT${arg#-?}" ;;
        esac
        set -- "$@" "$arg"
    done
    command "$compiler" -isystem "$ROOT/usr/include" "$@"
}
'
consumer=$work/consumer
mkdir -p "$consumer"
for entry in "${consumer_lines[@]}"; do
    where=${entry%%$'\t'*}
    line=${entry#*$'\t'}
    for word in $line; do
        [[ $word == *.c ]] && cp "$c_source" "$consumer/$word"
    done
    run "$consumer" "$compilers" "$line" ROOT="$root" PKG_CONFIG_SYSROOT_DIR="$root" \
        PKG_CONFIG_LIBDIR="$root/usr/lib/$triplet/pkgconfig:$root/usr/share/pkgconfig" ||
        fail "$where: '$line' failed against the installed packages"
done
if [ "${#consumer_lines[@]}" -eq 0 ]; then
    fail "no consumer build (cc ..., pkg-config ...) in the READMEs"
fi

# The Java programs, compiled against the installed jar; README.md's played on the installed
# engine (a file name and the engine's path as arguments).
java_dir=$work/java
mkdir -p "$java_dir"
jar=$root/usr/share/java/morvant.jar
engine=$root/usr/lib/$triplet/morvant/libmorvant-engine.so
# Half a second of silence: a 44-byte WAV header (8 kHz, mono, 16-bit) and 8000 zero bytes.
le32() { printf '\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24)); }
{
    printf "RIFF$(le32 8036)WAVEfmt $(le32 16)\\x01\\x00\\x01\\x00$(le32 8000)$(le32 16000)\\x02\\x00\\x10\\x00data$(le32 8000)"
    head -c 8000 /dev/zero
} >"$java_dir/silence.wav"
programs=0
while IFS= read -r -d '' entry; do
    file=${entry%%$'\t'*}
    code=${entry#*$'\t'}
    class=$(sed -n 's/^public \(final \)\?class \([A-Za-z0-9_]*\).*/\2/p' <<<"$code" | head -n 1)
    [ -n "$class" ] || continue
    dir=$java_dir/${file%/README.md}
    dir=${dir%README.md}
    mkdir -p "$dir"
    printf '%s\n' "$code" >"$dir/$class.java"
    echo "\$ javac --release 8 -cp morvant.jar $class.java    ($file)"
    if ! "$jdk/bin/javac" -Xlint:all -Werror --release 8 -cp "$jar" -d "$dir" "$dir/$class.java" 2>&1 | sed 's/^/    /'; then
        fail "$file: $class.java does not compile as written"
        continue
    fi
    [ "$file" = README.md ] || continue
    programs=$((programs + 1))
    echo "\$ java -cp morvant.jar:. $class silence.wav <engine>    ($file)"
    output=$(cd "$java_dir" && "$jdk/bin/java" -Xcheck:jni -Djava.library.path="$root/usr/lib/$triplet/jni" \
             -cp "$jar:$dir" "$class" silence.wav "$engine" 2>&1) || fail "$file: $class failed: $output"
    echo "$output" | sed 's/^/    /'
    grep -q WARNING <<<"$output" && fail "$file: $class gave a warning under -Xcheck:jni"
    grep -qx "played 500 ms" <<<"$output" || fail "$file: $class did not play the file to its end"
done < <(cd "$source_dir" && awk '
    FNR == 1 { inside = 0 }
    /^```/ {
        if (inside) { printf "%s\t%s%c", FILENAME, code, 0; inside = 0 }
        else if ($0 == "```java") { inside = 1; code = "" }
        next
    }
    inside { code = code $0 "\n" }' "${readmes[@]}")
[ "$programs" -gt 0 ] || fail "README.md has no Java program that plays a file"

# README.md's options of the player against its --help.
if [ -x "$root/usr/bin/morvant-play" ]; then
    help=$("$root/usr/bin/morvant-play" --help)
    options=$(grep -o '`\(scripts/play\|morvant-play\) [^`]*`' "$source_dir/README.md" |
              grep -o -- '--[a-z][a-z-]*' | sort -u)
    for option in $options; do
        grep -q -- "^ *\(-[a-z], \)\?$option\b" <<<"$help" ||
            fail "README.md gives the player $option, which morvant-play --help does not list"
    done
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "the README commands work as written"
