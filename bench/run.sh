#!/usr/bin/env bash
# Builds Release and prints the benchmark figures, each a median over
# repeated runs measured side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target tesvar_bench >/dev/null
exec build/tesvar_bench
