// Which screen each section shows, and what it is built with: a new screen adds its case here and takes its
// services from the shell's, which the frame made. Until then the section shows its empty page.
#pragma once

#include "SorvelApp/Shared/SectionScreen.h"

namespace sorvel {

struct ShellServices;

namespace SectionScreenCatalog {
// A new screen for the section, built with what the shell was given.
SectionScreen* make(SorvelSection section, const ShellServices& services);
}  // namespace SectionScreenCatalog

}  // namespace sorvel
