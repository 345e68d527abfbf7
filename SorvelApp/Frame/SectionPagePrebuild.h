// The pages of the sections a person has not opened yet, built on idle turns after launch, so that a first visit
// only shows a page. Building a page starts no work: a screen starts its work when it is first shown.
#pragma once

#include <functional>

class QObject;

namespace sorvel::SectionPagePrebuild {

// Calls `buildNext` once a turn, with a pause between turns left to input, until it returns false or `owner` is
// gone. A turn that comes while a mouse button is held waits for the next.
void start(QObject* owner, std::function<bool()> buildNext);

}  // namespace sorvel::SectionPagePrebuild
