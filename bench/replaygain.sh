#!/usr/bin/env bash
# What measuring for ReplayGain tags adds to a conversion: the same
# generated files (3-minute stereo 44.1 kHz WAV, pink noise and a tone)
# converted by tonvara-cli with --no-replaygain and with --replaygain, in
# turn, several rounds, at -j 1 and -j N. Prints the median wall and CPU
# (user + system) seconds of each and the ratio with / without. --tagged
# takes tagged FLAC sources with a cover instead (see bench/sources.sh), so
# every output is tagged with or without ReplayGain, as in a music library.
#
#   bench/replaygain.sh [--files 6] [--minutes 3] [--rounds 3] [--jobs N] [--build DIR] [--tagged]
#                       [--formats "flac opus wma m4a mp3 ogg"]
#
# It builds tonvara-cli in build-bench-cli/ (Release) unless --build names an
# existing build folder.
set -euo pipefail
files=6
minutes=3
rounds=3
jobs=$(nproc)
build=""
formats="flac opus wma m4a mp3 ogg"
sources=wav
while [ $# -gt 0 ]; do
  case "$1" in
    --files) files=$2; shift 2 ;;
    --minutes) minutes=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --formats) formats=$2; shift 2 ;;
    --tagged) sources=tagged; shift ;;
    *) echo "usage: $0 [--files N] [--minutes N] [--rounds N] [--jobs N] [--build DIR] [--tagged] [--formats LIST]" >&2; exit 2 ;;
  esac
done
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/sources.sh"
cli=$(bench_cli "$root" "$build")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_sources "$work" "$files" "$minutes" "$sources"
export XDG_CONFIG_HOME="$work/config"

# One conversion; prints "wall cpu".
run() {  # format, jobs, --replaygain|--no-replaygain
  local out="$work/out"
  rm -rf "$out"
  /usr/bin/time -f '%e %U %S' -o "$work/time" "$cli" convert -f "$1" -j "$2" "$3" -o "$out" "$work/src" >/dev/null 2>&1
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' "$work/time"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%d %s files of %d minutes, %d cores, %d rounds, medians\n' "$files" "$sources" "$minutes" "$(nproc)" "$rounds"
printf '%-5s %4s %9s %9s %9s %9s %9s %9s\n' format jobs "wall off" "wall on" "on/off" "cpu off" "cpu on" "on/off"
for fmt in $formats; do
  for j in 1 "$jobs"; do
    : >"$work/off"
    : >"$work/on"
    for ((r = 0; r < rounds; r++)); do
      run "$fmt" "$j" --no-replaygain >>"$work/off"
      run "$fmt" "$j" --replaygain >>"$work/on"
    done
    wo=$(cut -d' ' -f1 "$work/off" | median); co=$(cut -d' ' -f2 "$work/off" | median)
    wr=$(cut -d' ' -f1 "$work/on" | median); cr=$(cut -d' ' -f2 "$work/on" | median)
    awk -v f="$fmt" -v j="$j" -v wo="$wo" -v wr="$wr" -v co="$co" -v cr="$cr" \
      'BEGIN { printf "%-5s %4d %9.2f %9.2f %9.3f %9.2f %9.2f %9.3f\n", f, j, wo, wr, wr / wo, co, cr, cr / co }'
  done
done
