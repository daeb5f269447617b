#!/bin/bash
# The i686 test machine's init (the kernel starts it as PID 1). It mounts the host's shared
# folder, runs the job the host put there (job.sh) and powers the machine off; the job's exit
# status goes back in the folder as job.status.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8
# The initramfs may have mounted some of them already.
mountpoint -q /proc || mount -t proc proc /proc
mountpoint -q /sys || mount -t sysfs sys /sys
mountpoint -q /dev || mount -t devtmpfs dev /dev
mkdir -p /dev/pts /dev/shm
mountpoint -q /dev/pts || mount -t devpts -o gid=5,mode=620,ptmxmode=666 devpts /dev/pts
mountpoint -q /dev/shm || mount -t tmpfs tmpfs /dev/shm
mount -o remount,rw /
mount -t tmpfs tmpfs /tmp
mount -t tmpfs tmpfs /run
hostname velorin-i686
modprobe -q 9pnet_virtio 2>/dev/null
modprobe -q 9p 2>/dev/null
mkdir -p /host
if mount -t 9p -o trans=virtio,version=9p2000.L,msize=1048576 host /host; then
    echo "velorin-init: $(uname -r), running the job"
    bash /host/job.sh
    echo $? >/host/job.status
    sync
    umount /host
fi
sync
mount -o remount,ro / 2>/dev/null
echo o >/proc/sysrq-trigger
sleep 10
