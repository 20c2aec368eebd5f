#!/usr/bin/env bash
# Builds the screen saver and starts it. Arguments go to the program ("/s", "/c", "/p 1234").
# Without an X display it runs inside a private Xvfb for a few seconds and writes a screenshot.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
# A folder of its own: the test build in build/ keeps its tests and benchmarks, whichever of
# the two commands ran first.
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DTELVARA_TESTS=OFF -DTELVARA_BENCH=OFF >/dev/null
cmake --build build-run --target telvara

if [ -n "${DISPLAY:-}" ]; then
  exec build-run/telvara "$@"
fi

shot="${TELVARA_SCREENSHOT:-$PWD/telvara-screenshot.png}"
n=90
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
export DISPLAY=":$n"
echo "No X display: running inside Xvfb $DISPLAY for 6 seconds." >&2
build-run/telvara "$@" &
app=$!
sleep 6
xwd -root -silent | convert xwd:- "$shot"
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
echo "Screenshot: $shot" >&2
