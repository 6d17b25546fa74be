#!/usr/bin/env bash
# The window's run over a list of files with several rows at once, against
# the same run one row at a time and against `tonvara-cli convert -j N`, in
# one bench run: 12 generated 3-minute stereo WAV files (pink noise and a
# tone) converted to MP3 (128 kbit/s) and to OGG (Vorbis quality 0.3), both
# with the same settings file. Prints the wall times, the ratio N rows : 1
# row, the speed-up per core, the ratio to tonvara-cli and the peak memory.
#
#   bench/window_runs.sh [--files 12] [--minutes 3] [--rows N] [--runs 1]
#
# Builds window_runs_bench and tonvara-cli in the main build (build/, or
# $BUILD_DIR), so both are built alike.
set -euo pipefail
files=12
minutes=3
rows=$(nproc)
runs=1
while [ $# -gt 0 ]; do
  case "$1" in
    --files) files=$2; shift 2 ;;
    --minutes) minutes=$2; shift 2 ;;
    --rows) rows=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "usage: $0 [--files N] [--minutes N] [--rows N] [--runs N]" >&2; exit 2 ;;
  esac
done
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/sources.sh"
build=$root/${BUILD_DIR:-build}
cmake --build "$build" -j2 --target window_runs_bench tonvara-cli >/dev/null
cli=$build/bin/tonvara-cli
bench=$build/bin/window_runs_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work QT_QPA_PLATFORM=offscreen TONVARA_AUDIO_OUTPUT=null
make_sources "$work" "$files" "$minutes"

field() { local v=${1#*$2=}; echo "${v%% *}"; }
now() { date +%s.%N; }

# The window's run; prints "seconds peak_mib" of the best of $runs.
window_run() {  # format rows
  local best="" line
  for _ in $(seq "$runs"); do
    rm -rf "$work/out"
    line=$("$bench" list convert "$1" "$work/out" "$2" "$work"/src/*.wav)
    local s m; s=$(field "$line" seconds); m=$(field "$line" peak_mib)
    if [ -z "$best" ] || awk -v a="$s" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then best="$s $m"; fi
  done
  echo "$best"
}

# tonvara-cli with the settings the window's run wrote; prints "seconds peak_mib".
cli_run() {  # format jobs
  local best=""
  for _ in $(seq "$runs"); do
    rm -rf "$work/out"; mkdir -p "$work/out"
    /usr/bin/time -f "%e %M" -o "$work/time" "$cli" convert -j "$2" -f "$1" -o "$work/out" "$work"/src/*.wav \
      >/dev/null 2>&1
    read -r s kb <"$work/time"
    if [ -z "$best" ] || awk -v a="$s" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then
      best=$(awk -v s="$s" -v kb="$kb" 'BEGIN { printf "%s %.1f", s, kb / 1024 }')
    fi
  done
  echo "$best"
}

echo "$files files of $minutes minutes; $(nproc) cores; wall seconds (best of $runs) and peak MiB."
printf '%-6s%12s%12s%14s%9s%10s%14s%11s%11s%11s\n' format "1 row" "$rows rows" "cli -j $rows" ratio \
  "per core" "window:cli" "peak 1" "peak $rows" "peak cli"
for format in mp3 ogg; do
  one=$(window_run "$format" 1)
  many=$(window_run "$format" "$rows")
  c=$(cli_run "$format" "$rows")
  awk -v f="$format" -v o="${one%% *}" -v m="${many%% *}" -v c="${c%% *}" -v n="$rows" \
    -v po="${one#* }" -v pm="${many#* }" -v pc="${c#* }" \
    'BEGIN { r = m / o; printf "%-6s%12.2f%12.2f%14.2f%9.3f%10.3f%14.3f%11.1f%11.1f%11.1f\n",
             f, o, m, c, r, (1 / r) / n, m / c, po, pm, pc }'
done
