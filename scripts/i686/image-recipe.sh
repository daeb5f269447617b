#!/usr/bin/env bash
# The recipe of the i686 test machine's root file system (run by scripts/test-i686.sh, as root,
# on the host). The image cache is keyed by a hash of this file and of guest-init.sh, so any
# change here makes a new image.
#   image-recipe.sh ROOT MIRROR [SOURCE_LINES]
# ROOT: an empty folder to fill; MIRROR: the Debian mirror to bootstrap from; SOURCE_LINES: the
# sources.list the root then installs from (the host's own Debian sources).
set -euo pipefail
root=${1:?root folder}
mirror=${2:?Debian mirror}
sources=${3:-"deb $mirror bookworm main"}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# amd64 userland with i386 added: its kernel runs 32-bit processes (the host's does not), and
# wine32 gives the Wine of the test session its 32-bit half. The rest is what the Wine tests'
# session scripts use (tests/wine/*.sh), ctest to run them, and the fonts and locale of the
# Japanese Wine world they set up.
packages=(
    linux-image-amd64 initramfs-tools
    wine wine32 wine64
    xvfb socat x11-utils x11-apps imagemagick
    fonts-ipafont-gothic fonts-wine locales
    cmake procps
)

debootstrap --variant=minbase --include=ca-certificates bookworm "$root" "$mirror"

printf '%s\n' "$sources" >"$root/etc/apt/sources.list"
echo velorin-i686 >"$root/etc/hostname"
printf '127.0.0.1 localhost\n127.0.1.1 velorin-i686\n' >"$root/etc/hosts"
# The root is the guest's first virtio disk.
echo '/dev/vda / ext4 rw,relatime 0 1' >"$root/etc/fstab"

in_root() { chroot "$root" env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 "$@"; }
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
trap 'umount -R "$root/dev" 2>/dev/null || true; umount "$root/proc" 2>/dev/null || true' EXIT

in_root dpkg --add-architecture i386
in_root apt-get update -qq
in_root apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
in_root apt-get clean
# The locale of the Wine session (code page 932), as scripts/install-deps.sh makes it.
in_root localedef -i ja_JP -f UTF-8 ja_JP.UTF-8

install -m 755 "$here/guest-init.sh" "$root/sbin/velorin-init"
