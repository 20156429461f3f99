#!/usr/bin/env bash
# Asks mirelund-cli's bash completion for a few command lines and prints the candidates, one
# line per command line (sorted), for check-package.sh to compare with complete.expected.
#   complete.sh COMPLETION-FILE     (mirelund-cli must be on the PATH)
source /usr/share/bash-completion/bash_completion
source "$1"

folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
cd "$folder" && mkdir docs && touch notes.txt notes.docx sheet.xlsx

# ask WORD...: the words as bash splits the line; the last one is being completed.
ask() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _mirelund_cli mirelund-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
    printf '%s =>' "$COMP_LINE"
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | while IFS= read -r c; do
        [[ -n $c ]] && printf ' [%s]' "$c"
    done
    echo
}

ask mirelund-cli --
ask mirelund-cli --engine ''
ask mirelund-cli -e A
ask mirelund-cli --list-languages o
ask mirelund-cli -input notes.txt -output out.csv -api azure -from Portu
ask mirelund-cli -e azure --to 'Portuguese\ \(B'
ask mirelund-cli --engine ibm -t Portu
ask mirelund-cli -e deepl -t English
ask mirelund-cli -e openai --from Auto
ask mirelund-cli -e openai --to Auto
ask mirelund-cli --from Eng
ask mirelund-cli -e azure -i notes
ask mirelund-cli -e azure -i ''
ask mirelund-cli -o -
ask mirelund-cli -i notes.docx -o ''
