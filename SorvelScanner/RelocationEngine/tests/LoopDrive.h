// A real drive for relocation tests: a file-system image loop-mounted in a scratch folder (root only), unmounted
// and detached again on every path.
#pragma once

#include "platform/tests/ScratchFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace sorvel::testing {

inline bool runQuietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

class LoopDrive {
public:
    enum class Format { ext4, exfat };

    // Skips (empty()) without root or without the format's tools. An ext4 drive made without an identity has a
    // cleared file-system UUID, like a drive whose device nobody but the administrator can read; an exFAT drive
    // made so is such a drive: its device only root may read, its files open to everyone.
    explicit LoopDrive(Format format, const std::string& label = "TestDrive", int megabytes = 96,
                       bool withIdentity = true)
        : format_(format) {
        if (::geteuid() != 0) return;
        const std::string image = folder_ / "drive.img";
        mountPoint_ = folder_.folder("mnt/" + label);
        if (!runQuietly("truncate -s " + std::to_string(megabytes) + "M '" + image + "'")) return;
        if (format == Format::ext4) {
            const std::string identity = withIdentity ? "" : " -U clear";
            if (!runQuietly("mkfs.ext4 -q -b 4096" + identity + " -L '" + label + "' '" + image + "'")) return;
            mounted_ = runQuietly("mount -o loop '" + image + "' '" + mountPoint_ + "'");
            return;
        }
        if (!runQuietly("mkfs.exfat -L '" + label + "' '" + image + "'")) return;
        const std::string device = folder_ / "device";
        if (std::system(("losetup -f --show '" + image + "' > '" + device + "' 2>/dev/null").c_str()) != 0) return;
        device_ = readLine(device);
        if (!withIdentity && !runQuietly("chmod 600 '" + device_ + "' && chmod 755 '" + folder_.path() + "' '" +
                                         (folder_ / "mnt") + "'"))
            return;
        options_ = withIdentity ? "" : " -o allow_other,umask=0";
        mounted_ = runQuietly("mount.exfat-fuse" + options_ + " '" + device_ + "' '" + mountPoint_ + "'");
    }
    ~LoopDrive() { detach(); }
    LoopDrive(const LoopDrive&) = delete;
    LoopDrive& operator=(const LoopDrive&) = delete;

    bool empty() const { return !mounted_; }
    Format format() const { return format_; }
    const std::string& path() const { return mountPoint_; }
    FileURL folder() const { return FileURL(mountPoint_ + "/Sorvel", true); }

    // Pulls the drive out: the mount goes away at once (lazily, as an unplugged drive's does), the image stays.
    void unplug() {
        if (!mounted_) return;
        runQuietly("umount -l '" + mountPoint_ + "'");
        mounted_ = false;
    }
    // Plugs it in again at the same place.
    bool replug() {
        if (mounted_) return true;
        if (format_ == Format::ext4) {
            mounted_ = runQuietly("mount -o loop '" + (folder_ / "drive.img") + "' '" + mountPoint_ + "'");
        } else {
            mounted_ = runQuietly("mount.exfat-fuse" + options_ + " '" + device_ + "' '" + mountPoint_ + "'");
        }
        return mounted_;
    }

private:
    static std::string readLine(const std::string& path) {
        std::ifstream in(path);
        std::string text;
        std::getline(in, text);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        return text;
    }

    void detach() {
        if (mounted_) runQuietly("umount '" + mountPoint_ + "' || umount -l '" + mountPoint_ + "'");
        mounted_ = false;
        if (!device_.empty()) runQuietly("losetup -d '" + device_ + "'");
        // An ext4 image's loop device was made by mount; umount detaches it, this catches a lazy unmount's.
        runQuietly("losetup -j '" + (folder_ / "drive.img") + "' | cut -d: -f1 | xargs -r -n1 losetup -d");
    }

    Format format_;
    ScratchFolder folder_;
    std::string mountPoint_;
    std::string device_;
    std::string options_;
    bool mounted_ = false;
};

}  // namespace sorvel::testing
