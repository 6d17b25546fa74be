#!/usr/bin/env bash
# The manual page and the shell completions name every command, option and
# output format that `tonvara-cli --help` lists, and the bash completion
# offers them where they belong.
# Usage: docs_follow_cli.sh TONVARA_CLI PACKAGING_SOURCE_DIR CONFIGURED_MAN_DIR
set -euo pipefail
cli=$1 src=$2 man_dir=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

help=$(LANG=C LC_ALL=C "$cli" --help)
man_text=$(sed 's/\\-/-/g' "$man_dir/tonvara-cli.1")
bash_completion=$(cat "$src/completion/tonvara-cli.bash")
zsh_completion=$(cat "$src/completion/_tonvara-cli")

commands=$(grep -oE '^ +tonvara-cli [a-z]+' <<<"$help" | awk '{print $2}' | sort -u)
options=$(grep -oE '(^|[^-[:alnum:]])--?[a-z][a-z-]*' <<<"$help" | grep -oE -- '--?[a-z][a-z-]*' | sort -u)
formats=$(grep -oE -- '-f [a-z0-9|]+' <<<"$help" | head -1 | cut -c4- | tr '|' '\n')
[[ -n $commands && -n $options && -n $formats ]] || fail "could not read the commands, options and formats from --help"

# A word stands alone: not part of a longer option or name.
has_word() { grep -qE -- "(^|[^-[:alnum:]])$2([^-[:alnum:]]|\$)" <<<"$1"; }
for word in $commands $options $formats; do
  has_word "$man_text" "$word" || fail "the manual page lacks $word"
  has_word "$bash_completion" "$word" || fail "the bash completion lacks $word"
  has_word "$zsh_completion" "$word" || fail "the zsh completion lacks $word"
done

# The bash completion at work, through bash-completion's own helpers.
loader=/usr/share/bash-completion/bash_completion
if [[ ! -r $loader ]]; then
  fail "bash-completion is not installed (scripts/setup.sh installs it)"
else
  dir=$(mktemp -d)
  trap 'rm -rf "$dir"' EXIT
  mkdir "$dir/sub"
  touch "$dir/a.wav" "$dir/b.MP3" "$dir/notes.txt"
  complete_line() {  # prints the completions of a command line, one a line
    bash --norc --noprofile -c '
      source "$1"; source "$2"; shift 2
      COMP_LINE=$*; COMP_POINT=${#COMP_LINE}
      read -ra COMP_WORDS <<<"$*"; [[ $* == *" " ]] && COMP_WORDS+=("")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      _tonvara_cli tonvara-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
      printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$loader" "$src/completion/tonvara-cli.bash" "$1"
  }
  expect() {  # expect LINE WORD... : every WORD is offered
    local line=$1 got; shift
    got=$(complete_line "$line")
    for w in "$@"; do grep -qxF -- "$w" <<<"$got" || fail "\"$line\" does not offer $w (offers: $(echo $got))"; done
  }
  refuse() {  # refuse LINE WORD... : no WORD is offered
    local line=$1 got; shift
    got=$(complete_line "$line")
    for w in "$@"; do ! grep -qxF -- "$w" <<<"$got" || fail "\"$line\" offers $w"; done
  }
  expect "tonvara-cli " $commands --help --version
  expect "tonvara-cli convert -f " $formats
  expect "tonvara-cli convert --format " $formats
  expect "tonvara-cli convert --fo" --format
  expect "tonvara-cli info --" --json --config
  refuse "tonvara-cli info --" --normalize --format
  refuse "tonvara-cli convert --" --json
  expect "tonvara-cli convert $dir/" "$dir/a.wav" "$dir/b.MP3" "$dir/sub"
  refuse "tonvara-cli convert $dir/" "$dir/notes.txt"
  expect "tonvara-cli convert -o $dir/" "$dir/sub"
  refuse "tonvara-cli convert -o $dir/" "$dir/a.wav"
fi

if [[ $failures -ne 0 ]]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "manual and completions follow tonvara-cli --help"
