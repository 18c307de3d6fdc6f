#!/usr/bin/env bash
# Builds the driver in the release configuration, registers it, and runs the
# example program of the C interface.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ensure-packages.sh
vq_ensure_packages
cmake --preset release >/dev/null
cmake --build --preset release --target quobel_example register_driver vqVisaCom vqIviConfigServer
# The example finds the driver, the configuration store and, for a
# non-simulated session, the VISA-COM component through the registry; keep it
# inside the build tree.
export VQ_REGISTRY_ROOT="$PWD/build/release/registry"
./build/release/examples/register_driver "$PWD/build/release/module/libvqQuobel.so" \
  "$PWD/build/release/visacom/libvqVisaCom.so" "$PWD/build/release/configserver/libvqIviConfigServer.so"
# Simulation by default; pass a VISA resource name to drive an instrument.
./build/release/examples/quobel_example "$@"
