// Which screen each section shows. A section's issue puts its screen here; until then the section
// shows its empty page.
#pragma once

#include "SorvelApp/Frame/SectionScreen.h"

namespace sorvel {

struct ShellServices;

namespace SectionScreenCatalog {
// A new screen for the section, built with what the shell was given.
SectionScreen* make(SorvelSection section, const ShellServices& services);
}  // namespace SectionScreenCatalog

}  // namespace sorvel
