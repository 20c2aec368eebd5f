#!/usr/bin/env bash
# Builds everything and runs all tests: a release build with warnings as errors, then the same
# tests in an AddressSanitizer + UndefinedBehaviorSanitizer build.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
jobs=$(nproc)

# Every option the builds rely on is stated, so a folder configured otherwise before (by hand,
# or by an older run.sh) cannot keep the tests out. Each test's time limit is a property of the
# test itself (tests/CMakeLists.txt), longer in the sanitizer build; a pass that finds no test
# fails.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTELVARA_WERROR=ON \
  -DTELVARA_SANITIZE=OFF -DTELVARA_TESTS=ON -DTELVARA_BENCH=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure --no-tests=error

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTELVARA_WERROR=ON \
  -DTELVARA_SANITIZE=ON -DTELVARA_TESTS=ON -DTELVARA_BENCH=OFF >/dev/null
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize -j "$jobs" --output-on-failure --no-tests=error
