#!/usr/bin/env bash
# Adding a folder and listing it: N generated files of MINUTES each (a fifth
# each of MP3 CBR with an Info frame, MP3 CBR without one, MP3 VBR with a
# Xing frame, OGG and WAV; pink noise), with a warm page cache, through
#   - the window's folder command (add_folder_bench: worker threads, event
#     loop running, rows listed in order),
#   - `tonvara-cli info FOLDER`,
#   - mutagen reading the same lengths in one Python process (the peer),
# then a check that the listed lengths equal a full decode of each variant,
# and the cost of the formats that are still counted by decoding (WMA, RM).
#
#   bench/add_folder.sh [--files 1000] [--minutes 3]
#
# Needs python3-mutagen (Debian). Builds add_folder_bench and tonvara-cli in
# the main build (build/).
set -euo pipefail
files=1000
minutes=3
while [ $# -gt 0 ]; do
  case "$1" in
    --files) files=$2; shift 2 ;;
    --minutes) minutes=$2; shift 2 ;;
    *) echo "usage: $0 [--files N] [--minutes N]" >&2; exit 2 ;;
  esac
done
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j2 --target add_folder_bench tonvara-cli >/dev/null
cli="$root/build/bin/tonvara-cli"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds=$((minutes * 60))
src="anoisesrc=d=$seconds:c=pink:a=0.3"
enc() { ffmpeg -v error -nostdin -f lavfi -i "$src" -ac 2 -ar 44100 "$@"; }
enc -c:a libmp3lame -b:a 128k "$work/cbr_info.mp3"
enc -c:a libmp3lame -b:a 128k -write_xing 0 "$work/cbr_plain.mp3"
enc -c:a libmp3lame -q:a 4 "$work/vbr.mp3"
enc -c:a libvorbis -q:a 3 "$work/seed.ogg"
enc -c:a pcm_s16le "$work/seed.wav"
seeds=(cbr_info.mp3 cbr_plain.mp3 vbr.mp3 seed.ogg seed.wav)
mkdir "$work/folder"
for ((i = 0; i < files; i++)); do
  seed=${seeds[$((i % 5))]}
  # Hard links: every name is a file of its own to the readers, and the
  # folder takes no more room than the five seeds.
  ln "$work/$seed" "$(printf '%s/folder/f%04d_%s' "$work" "$i" "$seed")"
done
cat "$work"/*.mp3 "$work"/seed.* >/dev/null  # warm cache for every contender

export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" TONVARA_AUDIO_OUTPUT=null
now() { date +%s.%N; }
ms_since() { echo "($(now) - $1) * 1000" | bc -l; }

window=$("$root/build/bin/add_folder_bench" "$work/folder")
echo "window folder command: $window"
window_ms=$(echo "$window" | sed -E 's/.*total_ms ([0-9.]+).*/\1/')

start=$(now)
"$cli" info "$work/folder" >/dev/null
cli_ms=$(ms_since "$start")

start=$(now)
/usr/bin/python3 - "$work/folder" <<'PY'
import os, sys, mutagen
folder = sys.argv[1]
total = 0.0
for name in sorted(os.listdir(folder)):
    total += mutagen.File(os.path.join(folder, name)).info.length
PY
mutagen_ms=$(ms_since "$start")

printf 'files %d, %d cores\n' "$files" "$(nproc)"
printf 'window folder command: %.0f ms  (%.2f x mutagen)\n' "$window_ms" "$(echo "$window_ms / $mutagen_ms" | bc -l)"
printf 'tonvara-cli info:      %.0f ms  (%.2f x mutagen)\n' "$cli_ms" "$(echo "$cli_ms / $mutagen_ms" | bc -l)"
printf 'mutagen:               %.0f ms\n' "$mutagen_ms"

# The listed lengths against a full decode by ffmpeg (frames in milliseconds).
for seed in "${seeds[@]}"; do
  listed=$("$cli" info --json "$work/$seed" | sed -nE 's/.*"duration_ms": ([0-9]+).*/\1/p')
  bytes=$(ffmpeg -v error -nostdin -i "$work/$seed" -f f32le -ac 1 - | wc -c)
  rate=$(ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate -of csv=p=0 "$work/$seed")
  decoded=$(( (bytes / 4 * 1000 + rate / 2) / rate ))
  printf 'length %-14s listed %d ms, full decode %d ms\n' "$seed" "$listed" "$decoded"
done

# Formats without a stated length: one file each, counted by decoding.
enc -c:a wmav2 -b:a 128k "$work/seed.wma"
ffmpeg -v error -nostdin -f lavfi -i "$src" -ac 1 -ar 8000 -c:a real_144 "$work/seed.rm"
for f in seed.wma seed.rm; do
  start=$(now)
  "$cli" info "$work/$f" >/dev/null
  printf 'tonvara-cli info on one %d-minute %s: %.0f ms\n' "$minutes" "${f#seed.}" "$(ms_since "$start")"
done
