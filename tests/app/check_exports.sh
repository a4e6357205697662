#!/bin/sh
# Checks that a program exports Quarn_AI::Set_Callback_Functions and none of its own internals
# (nothing of the namespaces Orvane, Game_State or Quarn_AI besides). What the linker exports on
# its own account is not ours to judge: symbols a linked shared library refers to (main, runtime
# templates) and a sanitizer runtime's entry points.
set -eu
program="$1"
symbols="$(nm -DC --defined-only "$program" | sed 's/^[0-9a-f]* [A-Za-z] //')"
echo "$symbols" | grep -q '^Quarn_AI::Set_Callback_Functions(' || {
    echo "$program does not export Quarn_AI::Set_Callback_Functions"
    exit 1
}
ours="$(echo "$symbols" | grep -e 'Orvane::' -e 'Game_State::' -e 'Quarn_AI::' |
    grep -v '^Quarn_AI::Set_Callback_Functions(' || true)"
if [ -n "$ours" ]; then
    echo "$program exports internals besides the callback setter:"
    echo "$ours"
    exit 1
fi
