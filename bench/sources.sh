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
# them once, so every contender finds them in the page cache. With a fourth
# argument "tagged" they are FLAC files instead, f00.flac, ..., each with a
# title, artist, album and track number and a 300 kB front cover, as in a
# music library.
make_sources() {
  local work=$1 files=$2 seconds=$(($3 * 60)) kind=${4:-wav}
  ffmpeg -v error -nostdin -f lavfi -i "anoisesrc=d=$seconds:c=pink:a=0.2" -f lavfi -i "sine=f=440:d=$seconds" \
    -filter_complex "[0][1]amix=inputs=2,aformat=channel_layouts=stereo" -ar 44100 -c:a pcm_s16le "$work/seed.wav"
  mkdir "$work/src"
  if [ "$kind" = tagged ]; then
    ffmpeg -v error -nostdin -f lavfi -i "nullsrc=s=320x320,geq=random(1)*255:random(2)*255:random(3)*255" \
      -frames:v 1 "$work/cover.png"
  fi
  for ((i = 0; i < files; i++)); do
    if [ "$kind" = tagged ]; then
      ffmpeg -v error -nostdin -i "$work/seed.wav" -i "$work/cover.png" -map 0:a -map 1:v -c:a flac -c:v copy \
        -disposition:v attached_pic -metadata title="Track $i" -metadata artist="Bench Artist" \
        -metadata album="Bench Album" -metadata track="$((i + 1))" "$(printf '%s/src/f%02d.flac' "$work" "$i")"
    else
      cp "$work/seed.wav" "$(printf '%s/src/f%02d.wav' "$work" "$i")"
    fi
  done
  cat "$work"/src/* >/dev/null
}
