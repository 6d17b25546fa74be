#!/usr/bin/env bash
# The texts that show the version beside the about box and tonvara-cli (the
# skin's footnote, the help manual's title) name the version of project(), so
# a new version cannot leave them behind.
# Usage: version_texts.sh VERSION SOURCE_DIR
set -euo pipefail
version=$1 src=$2
failures=0
check() {  # check FILE TEXT
  grep -qF -- "$2" "$src/$1" || { echo "FAIL: $1 does not show \"$2\""; failures=$((failures + 1)); }
}
check data/skin/mp3enc.dll "caption \"Tonvara $version\""
check help/tonvara.html "<h1>Tonvara $version 帮助</h1>"
check help/tonvara.html "tonvara_$version-1_amd64.deb"
[[ $failures -eq 0 ]] && echo "the skin and the help show version $version"
exit $((failures != 0))
