// The launcher's alerts as they are written, for the fixture app "Mover" moved to the drive "Travel".
#pragma once

#include "link_launcher/LauncherAlert.h"

#include <ostream>

namespace sorvel {

inline void PrintTo(const LauncherAlert& alert, std::ostream* out) { *out << alert.title << " / " << alert.message; }

namespace MoverAlerts {

inline const LauncherAlert damaged{"\u201CMover\u201D can't be opened",
                                   "Sorvel's link to this app is damaged. Open Sorvel \u203A Move to SSD to fix it."};
inline const LauncherAlert notConnected{"\u201CMover\u201D is on \u201CTravel\u201D",
                                        "Connect \u201CTravel\u201D and open Mover again. Sorvel moved this app to "
                                        "that drive to save space on your Mac.",
                                        true};
inline const LauncherAlert anotherApp{
    "\u201CMover\u201D can't be opened",
    "The app on \u201CTravel\u201D isn't the one Sorvel moved. Open Sorvel \u203A Move to SSD to check it."};

}  // namespace MoverAlerts

}  // namespace sorvel
