# Shared by the library scripts (sourced, not run): copies one file into a folder of the library named in
# $QUORVEL_LIBRARY_FOLDER, never over a file already there. The copy is written under a hidden name first
# ($QUORVEL_PARTIAL_FILE when the program names one, inside the library) and takes its final name only when it
# is whole, so a stopped or failed copy never leaves a part of a file under a name that looks finished.

# One file-name component from outside text: no "/" and no control characters, no leading dots (no hidden files,
# no "." or ".."), at most 200 bytes; $2 when nothing is left.
safe_name() {
    name=$(printf '%s' "$1" | tr -d '\000-\037' | tr '/' '-' | sed 's/^\.*//' | cut -b1-200 | whole_characters)
    [ -n "$name" ] || name=$2
    printf '%s' "$name"
}

# Drops a UTF-8 character cut short at the end of the text (a lead byte without all of its continuation bytes),
# so that a name cut to a number of bytes still ends on a whole character.
whole_characters() {
    continuation=$(printf '\200-\277')
    LC_ALL=C sed -e "s/[$(printf '\300-\337')]\$//" \
        -e "s/[$(printf '\340-\357')][$continuation]\{0,1\}\$//" \
        -e "s/[$(printf '\360-\367')][$continuation]\{0,2\}\$//"
}

# copy_into_library SOURCE FOLDER BASENAME EXTENSION: copies SOURCE to LIBRARY/FOLDER/BASENAME EXTENSION, or to
# "BASENAME 2 EXTENSION", "BASENAME 3 EXTENSION"... when taken, and prints where it went.
copy_into_library() {
    source=$1
    library=${QUORVEL_LIBRARY_FOLDER:-}
    [ -n "$library" ] && [ -f "$source" ] || exit 1
    folder="$library/$(safe_name "$2" Quorvel)"
    base=$(safe_name "$3" Untitled)
    extension=$4
    mkdir -p -- "$folder" || exit 1
    part=${QUORVEL_PARTIAL_FILE:-$folder/.$base.$$.part}
    trap 'rm -f -- "$part"' EXIT
    trap 'exit 1' HUP INT TERM
    if ! cp -- "$source" "$part"; then
        echo "cannot copy $source" >&2
        exit 1
    fi
    n=1
    while :; do
        if [ "$n" -eq 1 ]; then target="$folder/$base$extension"; else target="$folder/$base $n$extension"; fi
        # A hard link claims the name atomically and never replaces a file: two copies never get one name.
        if [ ! -e "$target" ]; then
            ln -- "$part" "$target" 2>/dev/null && break
            # A folder that takes no links (a memory stick): a rename that never replaces a file.
            [ ! -e "$target" ] && mv -n -- "$part" "$target" 2>/dev/null && [ ! -e "$part" ] && break
        fi
        n=$((n + 1))
        [ "$n" -le 10000 ] || exit 1
    done
    printf '%s\n' "$target"
}

# The extension of a path's file name, with its dot; empty when it has none.
extension_of() {
    file=${1##*/}
    case $file in
        ?*.*) printf '.%s' "$(safe_name "${file##*.}" '')" ;;
    esac
}
