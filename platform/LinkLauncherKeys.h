// The Info.plist keys through which a launcher bundle tells the link launcher where the moved app lives: the
// relocation engine writes them, the launcher and the engine read them back.
#pragma once

#include <string_view>

namespace sorvel::LinkLauncherKeys {

// The full path of the moved app on the drive.
inline constexpr std::string_view targetKey = "SorvelLinkTarget";
// The bundle identifier the moved app must have; empty when it had none.
inline constexpr std::string_view bundleKey = "SorvelLinkBundleIdentifier";
// The drive's name, for the launcher's texts.
inline constexpr std::string_view volumeKey = "SorvelLinkVolumeName";
// The identity of the drive's file system (VolumeIdentity::of): what tells the drive from another of the same name.
inline constexpr std::string_view volumeIdentityKey = "SorvelLinkVolumeIdentity";
// The identifier of the move that built the bundle.
inline constexpr std::string_view relocationKey = "SorvelRelocationID";

}  // namespace sorvel::LinkLauncherKeys
