#!/usr/bin/env bash
# Installs, with apt-get, whatever the builds and tests need and the machine lacks (Debian 12).
set -euo pipefail

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)

packages=(
    cmake ninja-build g++ clang libclang-rt-14-dev   # native build, sanitizers, libFuzzer
    googletest libgtest-dev                          # GoogleTest: system library and sources
    g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
    wine64 xvfb socat                                # running the Windows programs here
    fonts-wine                                       # Wine's own fonts: Marlett for caption buttons
    fonts-ipafont-gothic imagemagick x11-apps x11-utils  # Japanese text on screen, screenshots
    locales                                          # ja_JP.UTF-8, for Wine's Japanese file names
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Wine runs with LANG=ja_JP.UTF-8 (ANSI code page 932); without the locale it cannot make file
# names outside ASCII.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
    echo "generating the ja_JP.UTF-8 locale"
    "${sudo_cmd[@]}" localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi
