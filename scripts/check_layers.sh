#!/usr/bin/env bash
# Checks that no arrow between the layers runs up or sideways: each rule names
# a folder and the project folders its sources must not include. Then checks
# that the built tonvara-cli does not need Qt's widget or GUI libraries.
# Usage: scripts/check_layers.sh [BUILD_DIR]   (default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}

# folder | forbidden include prefixes (the part after #include ")
rules=(
  "core/messages|core/audio/ core/runs/ core/settings/ tags/ gui/ cli/ app/"
  "core/audio|core/runs/ core/settings/ tags/ gui/ cli/ app/"
  "core/settings|core/runs/ core/audio/ core/messages/ tags/ gui/ cli/ app/"
  "core|gui/ cli/ app/"
  "tags|core/audio/ core/runs/ core/settings/ gui/ cli/ app/"
  "gui|cli/ app/"
  "cli|gui/ app/"
)

failed=0
for rule in "${rules[@]}"; do
  folder=${rule%%|*}
  for prefix in ${rule#*|}; do
    # grep exits 1 when nothing matches, which is the good case.
    hits=$(grep -rn --include='*.h' --include='*.cpp' -E "^[[:space:]]*#[[:space:]]*include[[:space:]]+\"${prefix}" "$folder" || true)
    if [[ -n "$hits" ]]; then
      echo "check_layers: $folder/ must not include $prefix:" >&2
      echo "$hits" >&2
      failed=1
    fi
  done
done

cli="$build_dir/bin/tonvara-cli"
if [[ ! -x "$cli" ]]; then
  echo "check_layers: $cli not built" >&2
  failed=1
elif readelf -d "$cli" | grep -E 'NEEDED.*libQt6(Widgets|Gui)' >&2; then
  echo "check_layers: tonvara-cli needs Qt's widget or GUI library (above)" >&2
  failed=1
fi

if [[ $failed != 0 ]]; then exit 1; fi
echo "check_layers: layers and tonvara-cli's libraries are in order"
