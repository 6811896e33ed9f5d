#!/usr/bin/env bash
# The main job, as a visible smoke run: builds everything and rebuilds one
# sector of each kind.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh native
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" >/dev/null
./build/tools/sector_demo
