#!/usr/bin/env bash
# Runs the Windows tests of the shipped i686 build (the win32 preset) as 32-bit processes: this
# machine's kernel runs no 32-bit code, so they run in a Debian 12 amd64 virtual machine (QEMU)
# with Wine's 32-bit half, through the same CTest entries and Wine session scripts as win64.
#   1. the machine's image: made once and cached outside the clone (VELORIN_I686_CACHE, default
#      /var/cache/velorin-i686), keyed by a hash of its recipe (scripts/i686/) and of the Wine
#      session script that makes its prefix; made with debootstrap from the Debian mirror the
#      host's apt already uses, then booted once to make the Wine prefix;
#   2. the win32 preset, built here;
#   3. the machine booted from the cached image (its writes thrown away), the build (its test
#      programs and their helpers in build/win32/bin, CTest's files) and the shipped programs
#      (dist/win32) copied onto its disk, `ctest --preset win32` run there, the programs side by
#      side in their own Wine worlds; the results come back through a shared folder.
# Fails when a test fails or the machine does not finish within its time limit; a machine that
# overruns is killed by its process id. KVM when /dev/kvm works, else TCG emulation.
# `test-i686.sh --image` only makes (or finds) the image: the test command makes it while it
# builds and runs the other tests.
# Environment: VELORIN_I686_CACHE; VELORIN_I686_ACCEL (kvm or tcg, to choose);
# VELORIN_I686_CODES (the reliability suite's code count; default 1000 with KVM, 200 with TCG);
# VELORIN_I686_PROCESSORS (the machine's processors; default the host's);
# VELORIN_I686_LIMIT (seconds the test run may take; default 3300); VELORIN_I686_CTEST_ARGS (more
# arguments for the machine's ctest, e.g. "-R velorin_win_tests" to run one program); GTEST_FILTER,
# VELORIN_RELIABILITY_SEED and VELORIN_RELIABILITY_METHOD (carried into the machine, as on the host).
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
source=$PWD
start=$SECONDS
image_only=false
case ${1:-} in
--image) image_only=true ;;
"") ;;
*) echo "usage: $0 [--image]" >&2; exit 2 ;;
esac

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)

bash scripts/install-deps.sh
host_packages=(debootstrap qemu-system-x86 e2fsprogs)
missing=()
for package in "${host_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

source tests/wine/pids.sh
# A machine still running when this script ends (interrupted, or failed) is stopped by its pid.
running_machine=""
trap '[[ -z $running_machine ]] || stop_pid "$running_machine"' EXIT

# KVM when it is there and runs the machine's kernel (a fresh machine may have no /dev/kvm; here
# one that opens hung the kernel at its first protected-mode step), else TCG emulation, where
# -cpu max alone oopses the guest kernel at every Wine process (SMAP), so SMAP is left out.
# kvm_runs KERNEL: the kernel boots as far as its panic for want of a root within 30 s (5 s under TCG).
kvm_runs() {
    [[ -r /dev/kvm && -w /dev/kvm ]] || return 1
    local console
    console=$(timeout 30 qemu-system-x86_64 -accel kvm -cpu host -m 512 -nographic -no-reboot -nic none \
        -kernel "$1" -append "console=ttyS0 root=/dev/nonexistent panic=-1" </dev/null 2>&1 || true)
    [[ $console == *"Kernel panic"* ]]
}
choose_accel() {
    accel=${VELORIN_I686_ACCEL:-}
    if [[ -z $accel ]]; then
        if kvm_runs "$1"; then accel=kvm; else accel=tcg; fi
    fi
    case $accel in
    kvm) qemu_accel=(-accel kvm -cpu host) ;;
    tcg) qemu_accel=(-accel tcg,thread=multi -cpu max,-smap) ;;
    *) echo "VELORIN_I686_ACCEL: kvm or tcg, not '$accel'" >&2; exit 2 ;;
    esac
    if [[ $accel == kvm ]]; then default_codes=1000; else default_codes=200; fi
    codes=${VELORIN_I686_CODES:-$default_codes}
}
# The slowest whole run measured under TCG (a 15-core host, other tests beside it at times): up
# 2,206 s (others 1,350 to 1,550 s). With the rest of the test command (about 1,100 s) the limit
# still ends a hung machine well inside CI's 90 minutes.
limit=${VELORIN_I686_LIMIT:-3300}

cache=${VELORIN_I686_CACHE:-/var/cache/velorin-i686}
key=$(cat scripts/i686/image-recipe.sh scripts/i686/guest-init.sh scripts/i686/prefix-job.sh \
    tests/wine/wine-session.sh tests/wine/pids.sh | sha256sum | cut -c1-16)
image=$cache/$key

# The machine's size: a processor for each of the host's (its test programs run side by side,
# one a processor; VELORIN_I686_PROCESSORS to choose), and memory for a Wine world each beside
# the system: 2 GB and 512 MB a processor, at most half the host's memory.
machine_processors=${VELORIN_I686_PROCESSORS:-$(nproc)}
host_memory=$(($(sed -n 's/^MemTotal: *\([0-9]*\).*/\1/p' /proc/meminfo) / 1024))
machine_memory=$((2048 + 512 * machine_processors))
((machine_memory <= host_memory / 2)) || machine_memory=$((host_memory / 2))
((machine_memory >= 2048)) || machine_memory=2048

# boot IMAGE_DIR SHARE LIMIT [DRIVE_OPTIONS]: runs SHARE/job.sh in the machine; its exit status
# comes back in SHARE/job.status. The console goes to SHARE/console.log and here.
boot() {
    local dir=$1 share=$2 limit=$3 drive_options=${4:-} began=$SECONDS
    rm -f "$share/job.status"
    qemu-system-x86_64 "${qemu_accel[@]}" -smp "$machine_processors" -m "$machine_memory" -nographic -no-reboot -nic none \
        -kernel "$dir/vmlinuz" -initrd "$dir/initrd.img" \
        -append "root=/dev/vda rw console=ttyS0 quiet loglevel=3 init=/sbin/velorin-init" \
        -drive "file=$dir/root.img,format=raw,if=virtio$drive_options" \
        -virtfs "local,path=$share,mount_tag=host,security_model=none,id=host" \
        </dev/null > >(tee "$share/console.log") 2>&1 &
    echo $! >"$share/qemu.pid"
    running_machine=$share/qemu.pid
    while alive "$(cat "$share/qemu.pid")"; do
        if ((SECONDS - began > limit)); then
            echo "i686: the machine did not finish within $limit s; stopping it (pid $(cat "$share/qemu.pid"))"
            stop_pid "$share/qemu.pid"
            return 1
        fi
        sleep 1
    done
    rm -f "$share/qemu.pid"
    running_machine=""
    [[ -f $share/job.status ]] || { echo "i686: the machine stopped without finishing its job"; return 1; }
    echo "i686: machine up for $((SECONDS - began)) s, job status $(cat "$share/job.status")"
}

# The Debian mirror the host's apt uses for bookworm, and its Debian sources for the image.
host_mirror() {
    apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(ORIGIN)' | awk '$2 == "bookworm" && $3 == "Debian" { print $1; exit }'
}
host_sources() {
    apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(ORIGIN) $(TARGET_OF)' |
        awk '$3 == "Debian" && $4 == "deb" { print "deb " $1 " " $2 " main" }' | sort -u
}

make_image() {
    local work=$image.new began=$SECONDS mirror
    mirror=$(host_mirror)
    [[ -n $mirror ]] || { echo "i686: the host's apt has no Debian bookworm source to bootstrap from" >&2; exit 1; }
    echo "== i686 image $key: debootstrap from $mirror"
    "${sudo_cmd[@]}" rm -rf "$work"
    "${sudo_cmd[@]}" mkdir -p "$work/share/wine"
    "${sudo_cmd[@]}" bash scripts/i686/image-recipe.sh "$work/root" "$mirror" "$(host_sources)" >"$work/recipe.log" 2>&1 ||
        { tail -n 30 "$work/recipe.log"; echo "i686: the image recipe failed (log: $work/recipe.log)" >&2; exit 1; }
    echo "root file system made in $((SECONDS - began)) s"
    "${sudo_cmd[@]}" cp "$(ls "$work"/root/boot/vmlinuz-* | tail -n 1)" "$work/vmlinuz"
    "${sudo_cmd[@]}" cp "$(ls "$work"/root/boot/initrd.img-* | tail -n 1)" "$work/initrd.img"
    choose_accel "$work/vmlinuz"
    "${sudo_cmd[@]}" mkfs.ext4 -q -F -L velorin-i686 -d "$work/root" "$work/root.img" 10G
    "${sudo_cmd[@]}" rm -rf "$work/root"
    echo "ext4 image made at $((SECONDS - began)) s ($(du -sh --apparent-size "$work/root.img" | cut -f1) apparent, $(du -sh "$work/root.img" | cut -f1) used)"
    echo "== i686 image: first boot ($accel), making the Wine prefix"
    "${sudo_cmd[@]}" cp scripts/i686/prefix-job.sh "$work/share/job.sh"
    "${sudo_cmd[@]}" cp tests/wine/wine-session.sh tests/wine/pids.sh "$work/share/wine/"
    boot "$work" "$work/share" 1800 || { echo "i686: the first boot failed" >&2; exit 1; }
    [[ $(cat "$work/share/job.status") == 0 ]] || { echo "i686: making the Wine prefix failed" >&2; exit 1; }
    "${sudo_cmd[@]}" rm -rf "$work/share"
    "${sudo_cmd[@]}" rm -rf "$image"
    "${sudo_cmd[@]}" mv "$work" "$image"
    echo "i686 image $key made in $((SECONDS - began)) s: $image"
}

if [[ -f $image/root.img && -f $image/vmlinuz && -f $image/initrd.img ]]; then
    echo "== i686 image $key: cached in $image"
else
    make_image
fi
if $image_only; then
    echo "i686 image ready in $((SECONDS - start)) s"
    exit 0
fi

[[ -n ${accel:-} ]] || choose_accel "$image/vmlinuz"

echo "== build win32"
cmake --preset win32 >/dev/null
cmake --build --preset win32

echo "== i686 tests ($accel; reliability suite with $codes codes; limit $limit s)"
share=$source/build/i686-run
rm -rf "$share" && mkdir -p "$share"
cp scripts/i686/guest-run.sh "$share/job.sh"
printf 'SOURCE_DIR=%q\nRELIABILITY_CODES=%q\nCTEST_ARGS=%q\nGTEST_FILTER=%q\nRELIABILITY_SEED=%q\nRELIABILITY_METHOD=%q\n' \
    "$source" "$codes" "${VELORIN_I686_CTEST_ARGS:-}" "${GTEST_FILTER:-}" "${VELORIN_RELIABILITY_SEED:-}" \
    "${VELORIN_RELIABILITY_METHOD:-}" >"$share/job.env"
# The sources (scripts, presets), the win32 build with its test programs (build/win32/bin) and
# the shipped programs the tests take from dist/win32, at their own paths: CTest names them so.
members=()
for entry in "$source"/* "$source"/.[!.]*; do
    case ${entry##*/} in .git | build | dist) ;; *) [[ -e $entry ]] && members+=("${entry#/}") ;; esac
done
members+=("${source#/}/build/win32" "${source#/}/dist/win32")
# What the tests run and CTest reads, not what the build made them from (objects, libraries) nor
# what earlier runs left (sessions, worlds, results).
tar -C / -cf "$share/payload.tar" --exclude="${source#/}/build/win32/wine-*" --exclude="${source#/}/build/win32/Testing" \
    --exclude='*.obj' --exclude='*.a' --exclude='*.o' "${members[@]}"
echo "i686: payload $(du -sh "$share/payload.tar" | cut -f1), machine of $machine_processors processors and $machine_memory MB"
status=0
boot "$image" "$share" "$limit" ",snapshot=on" || status=1
if [[ -f $share/ctest.log ]]; then
    echo "== i686 CTest summary (results in $share)"
    sed -n '/tests passed/,$p' "$share/ctest.log"
fi
[[ $(cat "$share/job.status" 2>/dev/null) == 0 ]] || status=1
echo "i686: $( ((status)) && echo FAILED || echo passed ) in $((SECONDS - start)) s ($accel; reliability codes $codes)"
exit $status
