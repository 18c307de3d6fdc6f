#!/usr/bin/env bash
# Builds the driver in the release configuration and runs the example program.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ensure-packages.sh
vq_ensure_packages
cmake --preset release >/dev/null
cmake --build --preset release --target quobel_example
./build/release/examples/quobel_example
