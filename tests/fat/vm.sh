# What the FAT volume tests share: a Linux kernel and an initramfs that
# mounts the volume with the vfat driver under QEMU. Sourced, not run.
#
# The kernel is Debian's cloud kernel package, unpacked with dpkg-deb into
# WORK/kernel (kept there for the next run); the initramfs is busybox-static.

# fat_kernel WORK: sets VMLINUZ, RELEASE and MODULES, fetching the kernel
# package when WORK/kernel has none.
fat_kernel() {
    local work=$1 package
    local kernel_dir="$work/kernel"
    if ! ls "$kernel_dir"/boot/vmlinuz-* >/dev/null 2>&1; then
        cloudKernel() {
            apt-cache depends linux-image-cloud-amd64 2>/dev/null | sed -n 's/^ *Depends: \(linux-image-[0-9].*\)$/\1/p' |
                head -n 1
        }
        package=$(cloudKernel)
        if [ -z "$package" ]; then  # no package lists yet
            if [ "$(id -u)" -eq 0 ]; then apt-get update -qq >/dev/null 2>&1 || true; else sudo apt-get update -qq >/dev/null 2>&1 || true; fi
            package=$(cloudKernel)
        fi
        [ -n "$package" ] || { echo "FAILED: no Debian cloud kernel package is known to apt"; exit 1; }
        rm -rf "$work/download" && mkdir -p "$work/download"
        (cd "$work/download" && apt-get download "$package" >/dev/null 2>&1)
        rm -rf "$kernel_dir"
        dpkg-deb -x "$work"/download/*.deb "$kernel_dir"
    fi
    VMLINUZ=$(ls "$kernel_dir"/boot/vmlinuz-* | head -n 1)
    RELEASE=${VMLINUZ##*/vmlinuz-}
    MODULES="$kernel_dir/lib/modules/$RELEASE/kernel"
}

# fat_initrd DIR OUT: makes DIR an initramfs root (busybox, the modules of
# the virtio disk and of vfat) and packs it, with whatever the caller put in
# DIR (its /init first of all), into OUT. Needs fat_kernel first.
fat_initrd() {
    local dir=$1 out=$2 part
    mkdir -p "$dir"/{bin,proc,sys,dev,mnt} "$dir/lib/modules/$RELEASE"
    cp "$(command -v busybox)" "$dir/bin/busybox"
    file "$dir/bin/busybox" 2>/dev/null | grep -q 'dynamically' &&
        { echo "FAILED: busybox is not the static one (install busybox-static)"; exit 1; }
    for part in fs/fat fs/nls drivers/virtio drivers/block/virtio_blk.ko; do
        mkdir -p "$dir/lib/modules/$RELEASE/kernel/$(dirname "$part")"
        cp -r "$MODULES/$part" "$dir/lib/modules/$RELEASE/kernel/$part"
    done
    chmod +x "$dir/init"
    (cd "$dir" && find . | cpio -o -H newc --quiet | gzip -1 > "$out")
}

# The start of an init: busybox's commands, /proc, /sys, /dev, the modules
# loaded and the disk waited for.
FAT_INIT_START='#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
depmod
for module in virtio_pci virtio_blk vfat nls_cp437 nls_ascii nls_utf8; do modprobe $module; done
for i in 1 2 3 4 5 6 7 8 9 10; do [ -b /dev/vda ] && break; sleep 0.2; done
'

# fat_boot WORK IMAGE INITRD WHAT: boots the kernel on the initramfs with
# IMAGE as its disk, until the init powers off.
fat_boot() {
    local work=$1 image=$2 initrd=$3 what=$4
    echo "Booting Linux ($RELEASE) under QEMU to run $what on the FAT volume"
    timeout 300 qemu-system-x86_64 -m 256 -nographic -no-reboot -nodefaults -serial stdio \
        -kernel "$VMLINUZ" -initrd "$initrd" \
        -append "console=ttyS0 quiet panic=-1" \
        -drive file="$image",format=raw,if=virtio > "$work/boot.log" 2>&1 ||
        { echo "FAILED: QEMU did not finish (see $work/boot.log)"; tail -n 20 "$work/boot.log"; exit 1; }
}
