#!/usr/bin/env bash
# Checks the Debian package without installing it: unpacks it into a staging
# folder, compares its Depends with the libraries its programs load, validates
# the AppStream entry, the desktop entry and the manual pages, and runs the
# unpacked tonvara-cli and window program.
# Usage: scripts/check_package.sh [build/package/tonvara_VERSION_ARCH.deb]
set -euo pipefail
cd "$(dirname "$0")/.."
shopt -s nullglob
if [[ $# -eq 1 ]]; then debs=("$1"); else debs=(build/package/tonvara_*.deb); fi
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "check_package: expected one package, found: ${debs[*]:-none}"; exit 1; }
deb=${debs[0]}
app_id=io.github.tonvara.Tonvara

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/root
dpkg-deb -x "$deb" "$stage"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# What a user of the package needs, where the desktop and man look for it.
expected=(
  usr/bin/tonvara usr/bin/tonvara-cli
  usr/lib/tonvara/tonvara usr/lib/tonvara/mp3enc.dll usr/lib/tonvara/help/tonvara.html
  usr/share/applications/$app_id.desktop usr/share/metainfo/$app_id.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/$app_id.svg
  usr/share/man/man1/tonvara.1.gz usr/share/man/man1/tonvara-cli.1.gz
  usr/share/bash-completion/completions/tonvara-cli usr/share/zsh/vendor-completions/_tonvara-cli
)
for size in 16 24 32 48 64 128 256; do expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"); done
for f in "${expected[@]}"; do [[ -f $stage/$f ]] || fail "the package lacks /$f"; done
for f in usr/bin/tonvara usr/bin/tonvara-cli usr/lib/tonvara/tonvara; do
  [[ -x $stage/$f ]] || fail "/$f is not executable"
done
bundled=$(find "$stage" -name '*.so' -o -name '*.so.*')
[[ -z $bundled ]] || fail "the package bundles libraries: $bundled"

# Every library a program needs directly comes from a package it depends on.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
depend_names=" $(tr ',|' '\n\n' <<<"$depends" | sed -E 's/\(.*\)//; s/:.*//; s/[[:space:]]//g' | tr '\n' ' ') "
owner_of() {  # the package that installed a library file (usr-merged or not)
  local path=$1 alt
  case $path in /usr/*) alt=${path#/usr} ;; *) alt=/usr$path ;; esac
  dpkg -S "$path" 2>/dev/null || dpkg -S "$alt" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null || true
}
# A library may come from a package that a listed one depends on in turn:
# libtag1v5 is the name the library's shlibs give, and it pulls in
# libtag1v5-vanilla, which holds the file.
pulled_in() {
  local owner=$1 name
  for name in $depend_names; do
    dpkg-query -W -f='${Depends}\n' "$name" 2>/dev/null | tr ',|' '\n\n' |
      sed -E 's/\(.*\)//; s/:.*//; s/[[:space:]]//g' | grep -qx "$owner" && return 0
  done
  return 1
}
programs=0
while IFS= read -r elf; do
  programs=$((programs + 1))
  libs=$(ldd "$elf")
  if grep -q "not found" <<<"$libs"; then fail "$elf: $(grep 'not found' <<<"$libs" | tr -s ' \t' ' ')"; fi
  while IFS= read -r soname; do
    path=$(awk -v so="$soname" '$1 == so && $2 == "=>" { print $3 }' <<<"$libs")
    [[ -n $path ]] || { fail "${elf#$stage}: $soname not resolved"; continue; }
    owner=$(owner_of "$path" | head -1 | cut -d: -f1)
    [[ -n $owner ]] || { fail "${elf#$stage}: $path belongs to no package"; continue; }
    [[ $depend_names == *" $owner "* ]] || pulled_in "$owner" ||
      fail "${elf#$stage} needs $soname of $owner, which Depends lacks"
  done < <(readelf -d "$elf" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]/\1/p')
done < <(find "$stage" -type f -exec sh -c 'head -c 4 "$1" | grep -q "ELF"' _ {} \; -print)
[[ $programs -eq 2 ]] || fail "expected the two programs in the package, found $programs"
for runtime in qt6-qpa-plugins qt6-translations-l10n fonts-noto-cjk; do
  [[ $depend_names == *" $runtime "* ]] || fail "Depends lacks $runtime, which the window loads at run time"
done
grep -qE -- '-dev( |$)' <<<"$depend_names" && fail "Depends names a development package"

# The software-centre and desktop entries, and the manual pages.
appstreamcli validate --explain --no-net "$stage/usr/share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate"
appstreamcli validate-tree --no-net "$stage" || fail "appstreamcli validate-tree"
desktop-file-validate "$stage/usr/share/applications/$app_id.desktop" || fail "desktop-file-validate"
# The file types the desktop entry opens are the ones the software centre shows.
entry_types=$(sed -n 's/^MimeType=//p' "$stage/usr/share/applications/$app_id.desktop" | tr ';' '\n' | sed '/^$/d' | sort)
meta_types=$(sed -nE 's|.*<mediatype>(.*)</mediatype>.*|\1|p' "$stage/usr/share/metainfo/$app_id.metainfo.xml" | sort)
[[ -z $entry_types || $entry_types == "$meta_types" ]] || fail "the desktop entry opens \"$(echo $entry_types)\", the metainfo lists \"$(echo $meta_types)\""
for page in tonvara tonvara-cli; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$stage/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "man $page: $warnings"
  lexgrog "$stage/usr/share/man/man1/$page.1.gz" >/dev/null || fail "man $page has no NAME line for whatis"
done

# The unpacked programs run from the unpacked files.
export QT_QPA_PLATFORM=offscreen TONVARA_AUDIO_OUTPUT=null XDG_CONFIG_HOME=$work/config LANG=C.UTF-8
version=$(dpkg-deb -f "$deb" Version)
reported=$("$stage/usr/bin/tonvara-cli" --version)
[[ $reported == "tonvara-cli ${version%-*}" ]] || fail "tonvara-cli --version says \"$reported\", the package is $version"
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=1" -ac 2 "$work/x.wav"
"$stage/usr/bin/tonvara-cli" convert -f mp3 -o "$work/out" "$work/x.wav" 2>"$work/convert.log" \
  || fail "tonvara-cli convert: $(cat "$work/convert.log")"
codec=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 "$work/out/x.mp3" 2>&1 || true)
[[ $codec == mp3 ]] || fail "the converted file is not MP3: $codec"
status=0
timeout 5 "$stage/usr/bin/tonvara" >"$work/window.log" 2>&1 || status=$?
[[ $status -eq 124 ]] || fail "the window program ended at once (status $status): $(cat "$work/window.log")"

if [[ $failures -ne 0 ]]; then
  echo "check_package: $failures failure(s) in $deb"
  exit 1
fi
echo "check_package: $deb is complete, its Depends cover its libraries, its entries validate and its programs run"
