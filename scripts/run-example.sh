#!/usr/bin/env bash
# Builds the driver in the release configuration, registers it, and runs the
# example program of the C interface. With no argument it starts the simulated
# load and drives it over loopback TCP (the real I/O path), stopping it at the
# end; with a VISA resource name it drives that instrument.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ensure-packages.sh
vq_ensure_packages
cmake --preset release >/dev/null
cmake --build --preset release --target quobel_example vqquobel_register vqVisaCom vqIviConfigServer vq_sim_instrument
# The example finds the driver, the configuration store and, for a
# non-simulated session, the VISA-COM component through the registry; keep it
# inside the build tree.
export VQ_REGISTRY_ROOT="$PWD/build/release/registry"
./build/release/tools/vqquobel-register "$PWD/build/release/module/libvqQuobel.so" \
  "$PWD/build/release/visacom/libvqVisaCom.so" "$PWD/build/release/configserver/libvqIviConfigServer.so"

if [ $# -gt 0 ]; then
  exec ./build/release/examples/quobel_example "$@"
fi

. scripts/sim-instrument.sh
trap vq_stop_sim_instrument EXIT
vq_start_sim_instrument ./build/release/tests/support/sim_instrument/vq_sim_instrument --idle 30
./build/release/examples/quobel_example "TCPIP0::127.0.0.1::${vq_sim_port}::SOCKET"
