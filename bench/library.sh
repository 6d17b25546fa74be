#!/usr/bin/env bash
# A music library of N files (default 5,000: 50 artists x 10 albums x 10
# tracks, one-second 8 kHz WAVs): how long tonvara-cli takes to
#   - list it with -r (`info -r`: the walk, the tag step and the property
#     step of every file), against `find` walking the same tree (the peer),
#   - convert it once into the kept folder tree (`convert -r --keep-tree
#     --existing update`), and
#   - run the same command again, when every output is there and newer than
#     its source: nothing is converted, every row is skipped.
#
#   bench/library.sh [--files 5000] [--jobs 2]
#
# Builds tonvara-cli in the main build (build/).
set -euo pipefail
files=5000
jobs=2
while [ $# -gt 0 ]; do
  case "$1" in
    --files) files=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    *) echo "usage: $0 [--files N] [--jobs N]" >&2; exit 2 ;;
  esac
done
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j2 --target tonvara-cli >/dev/null
cli="$root/build/bin/tonvara-cli"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -v error -nostdin -f lavfi -i "sine=f=440:d=1:r=8000" -c:a pcm_s16le "$work/seed.wav"
albums=$(((files + 9) / 10))
made=0
for ((a = 0; a < albums && made < files; a++)); do
  folder="$work/lib/歌手 $((a / 10))/专辑 $((a % 10))"
  mkdir -p "$folder"
  for ((t = 1; t <= 10 && made < files; t++)); do
    ln "$work/seed.wav" "$folder/$(printf '%02d' "$t") 曲目.wav"
    made=$((made + 1))
  done
done
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"

seconds() { local start=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; echo "$(date +%s.%N) - $start" | bc; }
find "$work/lib" -type f >/dev/null  # warm the page cache
peer=$(seconds find "$work/lib" -type f)
listing=$(seconds "$cli" info --json -r "$work/lib")
listed=$("$cli" info --json -r "$work/lib" | grep -c '"path"')
run=("$cli" convert -f wav -r --keep-tree --existing update -j "$jobs" -o "$work/out" "$work/lib")
first=$(seconds "${run[@]}")
second=$(seconds "${run[@]}")
outputs=$(find "$work/out" -type f | wc -l)
again=$("${run[@]}" 2>&1 | tail -1)

printf 'files: %d, listed with -r: %d, outputs: %d\n' "$made" "$listed" "$outputs"
printf 'find walk (peer)             %8.2f s\n' "$peer"
printf 'info -r (list)               %8.2f s\n' "$listing"
printf 'convert, first run           %8.2f s\n' "$first"
printf 'convert --existing update    %8.2f s   (%.2f of the first run)\n' "$second" "$(echo "$second / $first" | bc -l)"
printf 'summary of a third run: %s\n' "$again"
