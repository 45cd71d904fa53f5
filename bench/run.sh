#!/usr/bin/env bash
# Builds Release and prints the benchmark figures, each a median over
# repeated runs measured side by side. The build's output is shown only when
# it fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Ninja writes the compiler's errors to standard output.
if ! built=$(cmake --preset default 2>&1 &&
             cmake --build --preset default -j "$(nproc)" \
                   --target tesvar_bench 2>&1); then
  echo "$built" >&2
  echo "The build failed." >&2
  exit 1
fi
exec build/tesvar_bench
