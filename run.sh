#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it beside its sprite sheet.
# Arguments are passed on (e.g. ./run.sh PATTERN.xml): they run from the caller's folder,
# so relative paths keep their meaning, with the project's sheet unless --sheet is given.
set -euo pipefail
caller=$(pwd)
cd "$(dirname "$0")"
root=$(pwd)

./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPATTERNBED_TESTS=OFF >/dev/null
# The manual page too, so that `man -l build/patternbed.1` reads it.
cmake --build build --target patternbed patternbed_man -j "$(nproc)"

# Only a window needs a display: help, a capture and an analysis run without one.
window=1
for argument in "$@"; do
  [ "$argument" = "--" ] && break
  case "$argument" in -h | --help | --version | --capture | --capture=* | --analyze | --analyze=*) window=0 ;; esac
done
if [ "$window" = 1 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "patternbed: no display to open a window on (DISPLAY is not set); run it from a desktop session." >&2
  exit 1
fi
if [ $# -eq 0 ]; then
  cd "$root/assets"
  exec "$root/build/patternbed"
fi
sheet=(--sheet "$root/assets/gliv.png")
for argument in "$@"; do
  [ "$argument" = "--" ] && break
  case "$argument" in --sheet | --sheet=*) sheet=() ;; esac
done
cd "$caller"
exec "$root/build/patternbed" "${sheet[@]}" "$@"
