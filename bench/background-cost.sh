#!/usr/bin/env bash
# What a background picture costs the real program: CPU of the tezmo process (utime + stime from
# /proc/PID/stat) over a fixed time, per page, background (none; "still", a 1600x1000 picture;
# "gif", a 20-frame 250x256 GIF at 25 frames a second, a ball moving over a still gradient;
# "gifall", the same but every pixel changing at every frame) and colour cycling (off, the
# default "Rainbow Cycle") and window (the start-up size, or maximized on a screen of a given size
# and display scale), for one or more builds of the program in one run. Builds are interleaved, so
# a change in the machine's load hits them alike; each configuration is measured REPEATS times and
# the median is reported. Not run by CI.
#
#   bench/background-cost.sh before=/path/to/old/tezmo after=build/tezmo
#
# The large screens, both GIFs, cycling off, as the figures for large windows are taken:
#
#   SIZES="1920x1080 2560x1440 3200x2000 3200x2000@2" BACKGROUNDS="gif gifall" CYCLING=off \
#       bench/background-cost.sh before=/path/to/old/tezmo after=build/tezmo
#
# Settings (environment):
#   PAGES        tabs to measure, App Mod names: Board FxRack Settings Visualizer Mods Synth
#                ThemeCreator Tts (default: Board)
#   BACKGROUNDS  none still gif gifall (default: all four)
#   CYCLING      off on (default: both)
#   SIZES        windows: "default" (the start-up size on a 1600x1000 screen) or WxH[@SCALE], the
#                window maximized on a WxH screen at the display scale (default 1), set through
#                the desktop's scaling factor (default: default)
#   MEASURE_S    seconds measured per configuration (default 20)
#   SETTLE_S     seconds between the window showing and the measuring (default 5)
#   REPEATS      measurements per configuration and build (default 3)
#   THEME        theme to start in (default: the program's default)
#   SHOTS        a folder: instead of measuring, take SHOT_COUNT screenshots of each configuration
#                (cycling off) as PNG files named build_page_background_N.png
#   SHOT_COUNT   screenshots per configuration (default 1; more helps to meet every GIF frame)
#   PERF         a folder: also record a call-graph profile of each measurement there (perf record),
#                named build_page_background_cycling_repeat.data
#   PERF_STAT    perf events to count during each measurement (perf stat -e), into OUT/perf-stat.txt
#   OUT          folder for the raw figures and logs (default: a new temporary folder)
#
# Runs its own Xvfb (with openbox) for each screen size and its own JACK dummy server; every
# program run gets a fresh working folder. Needs imagemagick, x11-apps, xdotool, wmctrl and
# openbox (installed when missing).
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/../scripts/common.sh"
tezmo_install_packages packages-measure.txt

PAGES="${PAGES:-Board}"
BACKGROUNDS="${BACKGROUNDS:-none still gif gifall}"
CYCLING="${CYCLING:-off on}"
SIZES="${SIZES:-default}"
MEASURE_S="${MEASURE_S:-20}"
SETTLE_S="${SETTLE_S:-5}"
REPEATS="${REPEATS:-3}"
THEME="${THEME:-}"
SHOTS="${SHOTS:-}"
SHOT_COUNT="${SHOT_COUNT:-1}"
PERF="${PERF:-}"
PERF_STAT="${PERF_STAT:-}"
OUT="${OUT:-$(mktemp -d "${TMPDIR:-/tmp}/tezmo-bgcost.XXXXXX")}"
mkdir -p "$OUT"
IM=/usr/bin/convert   # /usr/local/bin may hold a stand-in of the same name

if (($# == 0)); then
    echo "usage: $0 LABEL=PATH_TO_TEZMO [LABEL=PATH_TO_TEZMO ...]" >&2
    exit 2
fi
labels=() binaries=()
for arg in "$@"; do
    labels+=("${arg%%=*}")
    binaries+=("$(realpath "${arg#*=}")")
done

pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT

# A display of each screen size with its window manager, and the JACK server, all our own.
screen_of() { [[ "$1" == default ]] && echo 1600x1000 || echo "${1%@*}"; }
scale_of() { [[ "$1" == *@* ]] && echo "${1#*@}" || echo 1; }
declare -A displays
for size in $SIZES; do
    screen=$(screen_of "$size")
    [[ -n "${displays[$screen]:-}" ]] && continue
    # A display number of our own, well away from the usual ones (Xvfb refuses one in use).
    display_number=""
    for attempt in $(seq 20); do
        candidate=$((1000 + RANDOM % 28000))
        exec 3< <(exec Xvfb ":$candidate" -displayfd 1 -screen 0 "${screen}x24" -nolisten tcp 2>"$OUT/xvfb-$screen.log")
        xvfb_pid=$!
        if read -r -t 10 -u 3 display_number; then
            pids+=("$xvfb_pid")
            break
        fi
        kill "$xvfb_pid" 2>/dev/null || true
        display_number=""
    done
    [[ -n "$display_number" ]] || { echo "no display could be started" >&2; exit 1; }
    displays[$screen]=":$display_number"
    DISPLAY=":$display_number" openbox >"$OUT/openbox-$screen.log" 2>&1 &
    pids+=($!)
done
export JACK_DEFAULT_SERVER="tezmo-bgcost-$$"
jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 44100 -p 512 -C 2 -P 2 >"$OUT/jackd.log" 2>&1 &
pids+=($!)
sleep 1

# The pictures and the App Mod that shows the page.
fixtures="$OUT/fixtures"
mkdir -p "$fixtures/frames"
$IM -size 1600x1000 -seed 7 plasma:tomato-steelblue "$fixtures/still.png"
for i in $(seq 0 19); do
    x=$((i * 12 + 10))
    $IM -size 250x256 gradient:gold-purple -fill white -draw "circle $x,128 $((x + 24)),128" \
        "$fixtures/frames/$(printf %02d "$i").png"
done
# 4/100 s: 25 frames a second; one palette for all frames, undithered, as animation tools write them.
$IM -delay 4 -loop 0 -dither None "$fixtures"/frames/*.png +remap "$fixtures/anim.gif"
mkdir -p "$fixtures/noise"
for i in $(seq 0 19); do
    $IM -size 250x256 -seed "$((i + 1))" plasma:red-blue "$fixtures/noise/$(printf %02d "$i").png"
done
$IM -delay 4 -loop 0 "$fixtures"/noise/*.png "$fixtures/anim-all.gif"
cc -shared -fPIC -O2 -fvisibility=hidden -I "$HERE/../Source/Mods/SDK" \
    -o "$fixtures/page_switch.so" "$HERE/tools/page_switch_appmod.c"

json_string() { printf '"%s"' "$(printf '%s' "$1" | sed 's/\\/\\\\/g; s/"/\\"/g')"; }

# A fresh working folder whose saves hold the background and the colour cycling.
prepare_work() {
    local work="$1" background="$2" cycling="$3"
    rm -rf "$work"
    mkdir -p "$work/tmp" "$work/mods/appmods"
    cp "$fixtures/page_switch.so" "$work/mods/appmods/"
    local path=""
    case "$background" in
        still) path="$fixtures/still.png" ;;
        gif) path="$fixtures/anim.gif" ;;
        gifall) path="$fixtures/anim-all.gif" ;;
    esac
    local mode=0
    [[ "$cycling" == on ]] && mode=1
    {
        echo "// DO NOT TOUCH this is a tezmo save file"
        printf '{ "supportPopup": { "shown": true }, "background": { "path": %s, "opacity": 0.5 },' "$(json_string "$path")"
        printf ' "rgb": { "mode": %d }' "$mode"
        [[ -n "$THEME" ]] && printf ', "theme": { "theme": %s }' "$(json_string "$THEME")"
        printf ' }\n'
    } >"$work/tezmo_ui_prefs.json"
}

# The main window by its own name (its other windows carry the name in their class).
window_shown() {
    xwininfo -root -tree 2>/dev/null | grep -qE '^ *0x[0-9a-f]+ "TEZMO Lite'
}

window_id() {
    xwininfo -root -tree 2>/dev/null | grep -E '^ *0x[0-9a-f]+ "TEZMO Lite' | head -1 | awk '{print $1}' || true
}

cpu_ticks() {
    # Fields 14 and 15 after the command name in parentheses.
    sed 's/^.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'
}

# Starts the build in a fresh folder at the display scale and waits for its window; prints the pid.
start_program() {
    local binary="$1" page="$2" work="$3" scale="$4"
    # The framework takes the display scale from the desktop's scaling factor, here from a
    # settings file of the run's own.
    mkdir -p "$work/config/glib-2.0/settings"
    printf '[org/gnome/desktop/interface]\nscaling-factor=uint32 %s\n' "$scale" >"$work/config/glib-2.0/settings/keyfile"
    (cd "$work" && TMPDIR="$work/tmp" TEZMO_BENCH_PAGE="$page" GSETTINGS_BACKEND=keyfile XDG_CONFIG_HOME="$work/config" \
        exec "$binary" >"$work/stdout.log" 2>&1) &
    local pid=$!
    local waited=0
    until window_shown; do
        sleep 0.2
        waited=$((waited + 1))
        if ((waited > 300)) || ! kill -0 "$pid" 2>/dev/null; then
            echo "the window of $binary did not show" >&2
            kill "$pid" 2>/dev/null || true
            return 1
        fi
    done
    echo "$pid"
}

# Maximizes the window once the window manager has taken it: asked again until it fills the
# screen's width.
maximize() {
    local width="${1%x*}" i shown id
    for i in $(seq 50); do
        # By its id: the framework gives the window no title the window manager lists. (Without
        # an id xwininfo would wait for a click.)
        id=$(window_id)
        if [[ -n "$id" ]]; then
            wmctrl -i -r "$id" -b add,maximized_vert,maximized_horz 2>/dev/null || true
            sleep 0.2
            shown=$(timeout 5 xwininfo -id "$id" 2>/dev/null | awk '/Width:/ { print $2 }')
            ((${shown:-0} >= width - 16)) && return 0
        else
            sleep 0.2
        fi
    done
    echo "the window could not be maximized on $1" >&2
}

stop_program() {
    local pid="$1" i
    kill "$pid" 2>/dev/null || true
    for i in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

hz=$(getconf CLK_TCK)
raw="$OUT/raw.tsv"
[[ -n "$SHOTS" ]] && mkdir -p "$SHOTS"
[[ -n "$PERF" ]] && mkdir -p "$PERF"
[[ -z "$SHOTS" ]] && printf 'build\tsize\tpage\tbackground\tcycling\trepeat\tcpu_percent\tload1\n' >"$raw"
echo "figures and logs in $OUT; $(nproc) cores; load at start: $(cut -d' ' -f1-3 /proc/loadavg)"

runs=$REPEATS
[[ -n "$SHOTS" ]] && runs=1
cycling_list="$CYCLING"
[[ -n "$SHOTS" ]] && cycling_list="off"
for repeat in $(seq "$runs"); do
  for size in $SIZES; do
    export DISPLAY="${displays[$(screen_of "$size")]}"
    scale=$(scale_of "$size")
    for page in $PAGES; do
        for background in $BACKGROUNDS; do
            for cycling in $cycling_list; do
                for b in "${!binaries[@]}"; do
                    label="${labels[$b]}"
                    work="$OUT/work-$label"
                    prepare_work "$work" "$background" "$cycling"
                    pid=$(start_program "${binaries[$b]}" "$page" "$work" "$scale") || continue
                    [[ "$size" != default ]] && maximize "$(screen_of "$size")"
                    xdotool mousemove 0 0 2>/dev/null || true   # hovering nothing, in every run alike
                    sleep "$SETTLE_S"
                    if [[ -n "$SHOTS" ]]; then
                        id=$(window_id)
                        for n in $(seq "$SHOT_COUNT"); do
                            xwd -silent -id "$id" | $IM xwd:- "$SHOTS/${label}_${size}_${page}_${background}_${n}.png"
                            sleep 0.13
                        done
                        echo "$label $size $page $background: $SHOT_COUNT shot(s)"
                    else
                        before=$(cpu_ticks "$pid")
                        if [[ -n "$PERF_STAT" ]]; then
                            echo "== $label $size $page $background cycling-$cycling #$repeat" >>"$OUT/perf-stat.txt"
                            perf stat -x, -e "$PERF_STAT" -p "$pid" -- sleep "$MEASURE_S" 2>>"$OUT/perf-stat.txt" || true
                        elif [[ -n "$PERF" ]]; then
                            perf record -q -F 499 --call-graph dwarf,32768 -p "$pid" -o "$PERF/${label}_${size}_${page}_${background}_${cycling}_${repeat}.data" \
                                -- sleep "$MEASURE_S" >/dev/null 2>&1 || sleep "$MEASURE_S"
                        else
                            sleep "$MEASURE_S"
                        fi
                        after=$(cpu_ticks "$pid")
                        load=$(cut -d' ' -f1 /proc/loadavg)
                        percent=$(awk -v a="$before" -v b="$after" -v hz="$hz" -v s="$MEASURE_S" \
                            'BEGIN { printf "%.1f", (b - a) / hz / s * 100 }')
                        printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$label" "$size" "$page" "$background" "$cycling" \
                            "$repeat" "$percent" "$load" >>"$raw"
                        echo "$label $size $page $background cycling-$cycling #$repeat: $percent % (load $load)"
                    fi
                    stop_program "$pid"
                done
            done
        done
    done
  done
done

[[ -n "$SHOTS" ]] && exit 0

echo
echo "Median CPU of the program, percent of one core, over $MEASURE_S s ($REPEATS runs each;"
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)):"
awk -F'\t' 'NR > 1 { key = $1 "\t" $2 "\t" $3 "\t" $4 "\t" $5; v[key] = v[key] " " $7; l[key] = l[key] " " $8 }
    function median(s,   a, n, i, j, t) {
        n = split(s, a, " ")
        for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
        return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    END {
        printf "%-10s %-12s %-12s %-6s %-8s %8s   %s\n", "build", "size", "page", "bg", "cycling", "median", "runs (load)"
        for (k in v) { split(k, f, "\t"); printf "%-10s %-12s %-12s %-6s %-8s %8.1f  %s (%s)\n", f[1], f[2], f[3], f[4], f[5], median(v[k]), v[k], l[k] }
    }' "$raw" | (read -r header; echo "$header"; sort -k2,2 -k3,3 -k5,5 -k4,4 -k1,1r)
