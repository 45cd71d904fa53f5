#!/usr/bin/env bash
# Builds Release and prints the benchmark figures, each a median over
# repeated runs measured side by side, on standard output as soon as each is
# measured. What it builds and what it measures next go to standard error as
# it goes; the build's own output is shown only when it fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
echo "Building the benchmark, the two bundles and the stand-in Tesvar" \
     "(Release, in build/)..." >&2
start=$SECONDS
# Ninja writes the compiler's errors to standard output.
if ! built=$(cmake --preset default 2>&1 &&
             cmake --build --preset default -j "$(nproc)" \
                   --target tesvar_bench 2>&1); then
  echo "$built" >&2
  echo "The build failed." >&2
  exit 1
fi
echo "Built in $((SECONDS - start)) s. Four figures, each a median:" >&2
exec build/tesvar_bench
