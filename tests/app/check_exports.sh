#!/bin/sh
# Checks that a program exports Quarn_AI::Set_Callback_Functions and nothing of its own besides.
# Allowed besides: the linker's section markers, and `main` (exported by the linker when a
# shared library the program links against refers to it).
set -eu
program="$1"
symbols="$(nm -DC --defined-only "$program" | sed 's/^[0-9a-f]* [A-Za-z] //')"
echo "$symbols" | grep -q '^Quarn_AI::Set_Callback_Functions(' || {
    echo "$program does not export Quarn_AI::Set_Callback_Functions"
    exit 1
}
others="$(echo "$symbols" | grep -v -e '^Quarn_AI::Set_Callback_Functions(' \
    -e '^__bss_start$' -e '^_edata$' -e '^_end$' -e '^main$' || true)"
if [ -n "$others" ]; then
    echo "$program exports more than the callback setter:"
    echo "$others"
    exit 1
fi
