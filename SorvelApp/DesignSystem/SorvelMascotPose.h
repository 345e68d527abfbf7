// The mascot's poses, each with its movie's resource name and whether the movie loops.
#pragma once

#include <array>
#include <string_view>

namespace sorvel {

enum class SorvelMascotPose { welcome, searchFiles, reviewFiles, cleaning, resting };

namespace MascotPose {

inline constexpr std::array<SorvelMascotPose, 5> allCases{SorvelMascotPose::welcome, SorvelMascotPose::searchFiles,
                                                          SorvelMascotPose::reviewFiles, SorvelMascotPose::cleaning,
                                                          SorvelMascotPose::resting};

constexpr std::string_view resourceName(SorvelMascotPose pose) {
    switch (pose) {
    case SorvelMascotPose::welcome: return "welcome";
    case SorvelMascotPose::searchFiles: return "search-files-v1";
    case SorvelMascotPose::reviewFiles: return "review-files-v1";
    case SorvelMascotPose::cleaning: return "cleaning";
    case SorvelMascotPose::resting: return "resting";
    }
    return "welcome";
}

constexpr bool loops(SorvelMascotPose pose) {
    return pose == SorvelMascotPose::searchFiles || pose == SorvelMascotPose::cleaning;
}

}  // namespace MascotPose

}  // namespace sorvel
