#pragma once

#include <string_view>

namespace reelpack {

// The two banner lines, printed between two empty lines at the start of every run.
inline constexpr std::string_view BannerTitle = " Corvantis ReelPack Utility";
inline constexpr std::string_view BannerNotice = " Copyright (C) Corvantis. All rights reserved.";

}  // namespace reelpack
