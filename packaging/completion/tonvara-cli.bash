# bash completion for tonvara-cli: commands, options, format names, files.

_tonvara_cli() {
  local cur prev words cword
  _init_completion -s || return

  local formats="mp3 wav wma ogg vox flac opus m4a"
  local audio='@(mp3|wav|wma|ogg|rm|vox|flac|opus|oga|m4a|aac|ape|wv|MP3|WAV|WMA|OGG|RM|VOX|FLAC|OPUS|OGA|M4A|AAC|APE|WV)'

  case $prev in
    -f | --format)
      COMPREPLY=($(compgen -W "$formats" -- "$cur"))
      return ;;
    -o | --output)
      _filedir -d
      return ;;
    --config)
      _filedir ini
      return ;;
    -j | --jobs)
      COMPREPLY=($(compgen -W "$(seq 1 "$(nproc 2>/dev/null || echo 4)")" -- "$cur"))
      return ;;
    --vox-rate)
      COMPREPLY=($(compgen -W "6000 8000 11025 12000 16000 22050 24000 32000 44100 48000" -- "$cur"))
      return ;;
    --flac-level)
      COMPREPLY=($(compgen -W "$(seq 0 8)" -- "$cur"))
      return ;;
    --flac-bits)
      COMPREPLY=($(compgen -W "16 24 source" -- "$cur"))
      return ;;
    --flac-rate)
      COMPREPLY=($(compgen -W "source 8000 11025 12000 16000 22050 24000 32000 44100 48000" -- "$cur"))
      return ;;
    --opus-mode)
      COMPREPLY=($(compgen -W "vbr cvbr cbr" -- "$cur"))
      return ;;
    --opus-application)
      COMPREPLY=($(compgen -W "music voice" -- "$cur"))
      return ;;
    --opus-bitrate | --aac-bitrate)
      return ;;
    --fade-in | --fade-out)
      COMPREPLY=($(compgen -W "$(seq 0 20)" -- "$cur"))
      return ;;
    --title | --artist | --album | --year | --genre | --name)
      return ;;
    --existing)
      COMPREPLY=($(compgen -W "number skip update" -- "$cur"))
      return ;;
  esac

  # The command is the first word; before it only --help and --version.
  local command="" i
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      convert | info | tags) command=${words[i]}; break ;;
    esac
  done
  if [[ -z $command ]]; then
    COMPREPLY=($(compgen -W "convert info tags --help --version" -- "$cur"))
    return
  fi

  if [[ $cur == -* ]]; then
    case $command in
      convert)
        COMPREPLY=($(compgen -W "-f --format -o --output --normalize --target --true-peak --album-gain --replaygain --no-replaygain --folder-cover --no-folder-cover --fade-in --fade-out
          --title --artist --album --year --genre -r --recursive --keep-tree --no-keep-tree --name --existing --dry-run
          -j --jobs --config --vox-rate
          --flac-level --flac-bits --flac-rate --opus-bitrate --opus-mode --opus-application --aac-bitrate --help --" -- "$cur")) ;;
      info)
        COMPREPLY=($(compgen -W "--json --loudness -r --recursive --config --vox-rate --help --" -- "$cur")) ;;
      tags)
        COMPREPLY=($(compgen -W "--json --config --help --" -- "$cur")) ;;
    esac
    [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
    return
  fi

  # Audio files and folders (a folder adds the audio files in it).
  _filedir "$audio"
}
complete -F _tonvara_cli tonvara-cli
