#!/usr/bin/env bash
# The player window against the floor (window_floor), side by side on one Xvfb server:
#
#   bench/window/run.sh BUILD_DIR
#
# BUILD_DIR: a tree with the player (morvant-play, its window library) and window_floor and
# window_sampler. For each case (320x240 and 1280x720, at 25 and 60 frames a second) it makes a
# 14 s video with ffmpeg, a frame counter burnt into it, and plays it REPETITIONS times (default
# 5) with each program, the two by turns, first the one then the other. window_sampler measures
# each play: the first frame after the play call, frames shown a second and processor time over
# 8 s from 3 s after the first frame. Prints the medians and the ratios player / floor.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
repetitions=${REPETITIONS:-5}
cases=(320x240:25 320x240:60 1280x720:25 1280x720:60)

measure() {
    for c in "${cases[@]}"; do
        size=${c%:*} rate=${c#*:}
        file=$work/$size-$rate.mp4
        for ((r = 0; r < repetitions; r++)); do
            order=(floor player)
            ((r % 2)) && order=(player floor)
            for who in "${order[@]}"; do
                if [ "$who" = floor ]; then
                    command=("$build/bench/window/window_floor" "${size%x*}" "${size#*x}" "$file")
                else
                    command=("$build/player/morvant-play" --window "$file")
                fi
                line=$("$build/bench/window/window_sampler" "$XVFB_PID" 3 8 "${command[@]}" 2>/dev/null)
                echo "$size $rate $who $line"
            done
        done
    done
}
# On the X server (a second run of this script, under with_xvfb.sh).
if [ "${2-}" = --measure ]; then
    work=$3
    measure
    exit
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for c in "${cases[@]}"; do
    size=${c%:*} rate=${c#*:}
    # Four marker cells, white and black by turns, then the frame number, 16 cells of 16x16.
    counter="nullsrc=size=320x16:rate=$rate,geq=lum='if(lt(X,64),if(eq(mod(floor(X/16),2),0),235,16),if(bitand(N,pow(2,floor(X/16)-4)),235,16))':cb=128:cr=128"
    ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc2=size=$size:rate=$rate" -f lavfi -i "$counter" \
        -filter_complex "[0][1]overlay=0:0:shortest=1" -t 14 -c:v libx264 -preset ultrafast -crf 18 \
        -pix_fmt yuv420p "$work/$size-$rate.mp4"
done

XVFB_SCREEN=1920x1080x24 "$here/../../tests/window/with_xvfb.sh" "$here/run.sh" "$build" --measure "$work" \
    > "$work/results.txt"

python3 - "$work/results.txt" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    size, rate, who, *fields = line.split()
    values = dict(f.split("=") for f in fields)
    runs.setdefault((size, rate, who), []).append({k: float(v) for k, v in values.items()})

def median(size, rate, who, key):
    return statistics.median(r[key] for r in runs[(size, rate, who)])

print("Medians of each case; player / floor in brackets (goal).")
print(f"{'case':14} {'fps floor':>9} {'player':>14} {'first ms floor':>14} {'player':>14} "
      f"{'cpu floor':>10} {'player':>15} {'player process':>16}")
missed = 0
for (size, rate) in sorted({(s, r) for s, r, _ in runs}, key=lambda k: (int(k[0].split('x')[0]), int(k[1]))):
    fps = [median(size, rate, w, "fps") for w in ("floor", "player")]
    first = [median(size, rate, w, "first_frame_ms") for w in ("floor", "player")]
    # Processor time of the program and the X server, per second of video.
    cpu = [statistics.median(r["client_cpu"] + r["server_cpu"] for r in runs[(size, rate, w)])
           for w in ("floor", "player")]
    client = [median(size, rate, w, "client_cpu") for w in ("floor", "player")]
    ratios = (fps[1] / fps[0], first[1] / first[0], cpu[1] / cpu[0], client[1] / client[0])
    ok = (ratios[0] >= 0.99, ratios[1] <= 1.2, ratios[2] <= 1.15)
    missed += ok.count(False)
    mark = lambda good: "" if good else " MISSED"
    print(f"{size + '@' + rate:14} {fps[0]:9.2f} {fps[1]:7.2f} ({ratios[0]:.2f}{mark(ok[0])}) "
          f"{first[0]:14.1f} {first[1]:6.1f} ({ratios[1]:.2f}{mark(ok[1])}) "
          f"{cpu[0]:10.4f} {cpu[1]:7.4f} ({ratios[2]:.2f}{mark(ok[2])}) {client[1]:8.4f} ({ratios[3]:.2f})")
print(f"\n{missed} goal(s) missed (fps >= 0.99, first frame <= 1.2, processor time <= 1.15 of the floor's)")
PY
