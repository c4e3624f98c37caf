#!/usr/bin/env bash
# Sets up what is missing, builds everything and runs every test: once as built for use,
# once under AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets for a
# few seconds each.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

echo "== build and test"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")

echo "== build and test under sanitizers"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQLB_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
# Qt and fontconfig keep caches alive until exit; those are not our leaks.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-sanitize && ctest --output-on-failure -j "$jobs")

if [ -x fuzz/run.sh ]; then
  echo "== fuzz"
  bash fuzz/run.sh build-fuzz 10
fi
