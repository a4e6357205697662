#!/bin/sh
# Checks the layering of the product folders under a source root: every `#include "..."` of a
# folder must name a file of its own folder or of a folder below it. Lowest first:
#   plugin_api  platform  media  engine  contest  then app, batch, replay side by side.
# The shipped pilots (plugins/) may include plugin_api/ only, the media generators (tools/)
# only tools/, the pilot host (pilot_host/) plugin_api/ and platform/ only; the batch runner
# may also include the pilot host's channel. An include is resolved as the compiler does: beside the including file first,
# then from the root, then in plugin_api/ (the pilot interface's include directory). An
# include that resolves nowhere fails too, so a path cannot slip past the check; with a build
# directory given, a file the build generates for the folder (under the same folder of the
# build directory) counts as the folder's own.
# Prints one line per offending include and exits 1 when there is any.
set -eu
root="${1:?usage: check_includes.sh SOURCE_ROOT [BUILD_DIR]}"
build="${2:-}"
if [ -n "$build" ]; then build="$(realpath "$build")"; fi
cd "$root"

# The rank of a top-level folder; empty for folders the check does not cover.
rank() {
    case "$1" in
    plugin_api) echo 0 ;;
    platform) echo 1 ;;
    media) echo 2 ;;
    engine) echo 3 ;;
    contest) echo 4 ;;
    app | batch | replay) echo 5 ;;
    *) echo "" ;;
    esac
}

# Whether a file of folder $1 may include a file of folder $2.
allowed() {
    [ "$1" = "$2" ] && return 0
    case "$1" in
    plugins) [ "$2" = plugin_api ] && return 0 || return 1 ;;
    tools) return 1 ;;
    pilot_host) [ "$2" = plugin_api ] || [ "$2" = platform ] && return 0 || return 1 ;;
    batch) [ "$2" = pilot_host ] && return 0 ;;
    esac
    from="$(rank "$1")"
    to="$(rank "$2")"
    [ -n "$to" ] && [ "$to" -le "$from" ]
}

failed=0
for folder in plugin_api platform media engine contest app batch replay plugins tools pilot_host; do
    [ -d "$folder" ] || continue
    files="$(find "$folder" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) | sort)"
    for file in $files; do
        dir="$(dirname "$file")"
        includes="$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")"
        for include in $includes; do
            if [ -f "$dir/$include" ]; then
                target="$dir/$include"
            elif [ -f "$include" ]; then
                target="$include"
            elif [ -f "plugin_api/$include" ]; then
                target="plugin_api/$include"
            elif [ -n "$build" ] && [ -d "$build/$folder" ] &&
                [ -n "$(find "$build/$folder" -path "*/$include" -print -quit)" ]; then
                continue
            else
                echo "$file: includes \"$include\", which resolves to no file"
                failed=1
                continue
            fi
            # The target's top-level folder, with "x/../" steps taken out first.
            target_folder="$(realpath -m --relative-to=. "$target" | cut -d/ -f1)"
            if ! allowed "$folder" "$target_folder"; then
                echo "$file: includes \"$include\" from $target_folder/, which $folder/ may not use"
                failed=1
            fi
        done
    done
done
exit "$failed"
