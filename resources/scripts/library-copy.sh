# Shared by the library scripts (sourced, not run): copies one file into a folder of the library named in
# $QUORVEL_LIBRARY_FOLDER, never over a file already there.

# One file-name component from outside text: no "/" and no control characters, no leading dots (no hidden files,
# no "." or ".."), at most 200 bytes; $2 when nothing is left.
safe_name() {
    name=$(printf '%s' "$1" | tr -d '\000-\037' | tr '/' '-' | sed 's/^\.*//' | cut -c1-200)
    [ -n "$name" ] || name=$2
    printf '%s' "$name"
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
    n=1
    while :; do
        if [ "$n" -eq 1 ]; then target="$folder/$base$extension"; else target="$folder/$base $n$extension"; fi
        # noclobber makes the claim atomic: two copies never get the same name.
        if [ ! -e "$target" ] && (set -C; : > "$target") 2>/dev/null; then
            break
        fi
        n=$((n + 1))
        [ "$n" -le 10000 ] || exit 1
    done
    if ! cp -- "$source" "$target"; then
        rm -f -- "$target"
        exit 1
    fi
    printf '%s\n' "$target"
}

# The extension of a path's file name, with its dot; empty when it has none.
extension_of() {
    file=${1##*/}
    case $file in
        ?*.*) printf '.%s' "$(safe_name "${file##*.}" '')" ;;
    esac
}
