#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it beside its sprite sheet.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPATTERNBED_TESTS=OFF >/dev/null
cmake --build build --target patternbed -j "$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "patternbed: no display to open a window on (DISPLAY is not set); run it from a desktop session." >&2
  exit 1
fi
cd "$root/assets"
exec "$root/build/patternbed"
