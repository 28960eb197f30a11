#!/usr/bin/env bash
# Installs the Debian packages the build, the program and its tests need; skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libsdl2-dev libpng-dev zlib1g-dev libfreetype-dev libfontconfig-dev libexpat1-dev
  libwebp-dev nettle-dev libavcodec-dev libavformat-dev libavutil-dev libcairo2-dev
  fonts-ipafont-gothic fonts-unifont
  help2man
  file
)
if [ "${1:-}" = "--test" ]; then
  packages+=(
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev valgrind
    xvfb xauth openbox xdotool x11-xkb-utils x11-utils x11-apps
    python3 procps
    fonts-noto-cjk fonts-dejavu-core strace libx11-6 libxdamage1
    noiz2sa-data libbulletml-dev
    webp
    man-db groff-base
    desktop-file-utils
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
