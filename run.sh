#!/usr/bin/env bash
# Sets up what is missing, builds the tool and starts it.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh tool
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target qlb-config
exec build/app/qlb-config "$@"
