# Shared by the bench scripts (sourced, not run).

# The tonvara-cli to time: in the build folder $2 when given, else built
# (Release) in build-bench-cli/ under the project root $1. Prints its path.
bench_cli() {
  local root=$1 build=${2:-}
  if [ -z "$build" ]; then
    build="$root/build-bench-cli"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" -j2 --target tonvara-cli >/dev/null
  fi
  echo "$build/bin/tonvara-cli"
}

# Fills $1/src with $2 copies of a $3-minute stereo 44.1 kHz 16-bit WAV
# (pink noise and a 440 Hz tone), named f00.wav, f01.wav, ..., and reads
# them once, so every contender finds them in the page cache.
make_sources() {
  local work=$1 files=$2 seconds=$(($3 * 60))
  ffmpeg -v error -nostdin -f lavfi -i "anoisesrc=d=$seconds:c=pink:a=0.2" -f lavfi -i "sine=f=440:d=$seconds" \
    -filter_complex "[0][1]amix=inputs=2,aformat=channel_layouts=stereo" -ar 44100 -c:a pcm_s16le "$work/seed.wav"
  mkdir "$work/src"
  for ((i = 0; i < files; i++)); do cp "$work/seed.wav" "$(printf '%s/src/f%02d.wav' "$work" "$i")"; done
  cat "$work"/src/* >/dev/null
}
