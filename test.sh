#!/usr/bin/env bash
# Sets up what is missing, builds everything and runs every test: once as built for use,
# once under AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets for a
# few seconds each.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh test
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

echo "== formatting"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror --style=file

echo "== build and test"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQLB_STRICT=ON -DQLB_BUILD_TESTS=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")

echo "== clang-tidy (bugprone, performance) on the tool's own code"
# clang knows only UTF-8 literals (the GBK ones change nothing the checks look at); the
# compiler's own warnings are the build's business.
git ls-files -z 'app/*.cpp' 'session/*.cpp' 'link/*.cpp' 'programming/*.cpp' 'learning_files/*.cpp' 'ui/*.cpp' \
  'platform/*.cpp' 'text/*.cpp' 'ini/*.cpp' 'devices/*.cpp' 'qt/*.cpp' |
  xargs -0 -P "$jobs" -n 4 clang-tidy -p build --quiet --extra-arg=-fexec-charset=UTF-8 --extra-arg=-w 2>/dev/null

echo "== build and test under sanitizers"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQLB_SANITIZE=ON -DQLB_STRICT=ON -DQLB_BUILD_TESTS=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 ctest --output-on-failure -j "$jobs" -LE 'qt|setup')
# Qt and fontconfig keep caches alive until exit; those are not our leaks.
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 ctest --output-on-failure -j "$jobs" -L qt)

echo "== fuzz (10 s a target)"
if ! bash fuzz/run.sh build-fuzz 10 >build-fuzz.log 2>&1; then
  tail -n 60 build-fuzz.log
  echo "fuzzing found a failure; see build-fuzz.log and the artifacts in build-fuzz/fuzz/"
  exit 1
fi
grep -E "^== ini|^Done [0-9]+ runs" build-fuzz.log || true
