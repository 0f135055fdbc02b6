#!/usr/bin/env bash
# The include boundaries CI holds the tree to: headers under
# platform/internal/ belong to the platform's own sources, and the form knows
# controls only through runtime/control.h (no concrete control header in
# runtime/form.cpp). Prints each offending line and fails when there is one.
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
internal=$(git grep --untracked -n '#include "platform/internal/' -- '*.cpp' '*.h' ':!platform/')
if [ -n "$internal" ]; then
    echo "only platform/ may include platform/internal/ headers:" >&2
    echo "$internal" >&2
    status=1
fi
concrete=$(git grep --untracked -nE '#include "runtime/(controls(/[a-z_]+)?|hosted|user_control)\.h"' -- runtime/form.cpp)
if [ -n "$concrete" ]; then
    echo "runtime/form.cpp includes a concrete control header:" >&2
    echo "$concrete" >&2
    status=1
fi
exit $status
