#!/usr/bin/env bash
# Fails when a C or C++ file of the tree differs from what the committed
# .clang-format makes of it, naming each such file. `make format` fixes them.
set -euo pipefail
cd "$(dirname "$0")/.."
report=$(git ls-files -z '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' |
  xargs -0 -P "$(nproc)" -n 16 clang-format --dry-run --Werror 2>&1 >/dev/null || true)
bad=$(printf '%s\n' "$report" | grep -oE '^[^:]+:[0-9]+:[0-9]+: error' | cut -d: -f1 | sort -u || true)
if [ -n "$bad" ]; then
  echo "Not formatted with .clang-format (run 'make format'):" >&2
  printf '  %s\n' $bad >&2
  exit 1
fi
