// Shows an item selected in the desktop's file manager, or opens its folder where no file manager answers; where
// nothing opens that either, a note by the control says so and where the item is.
#pragma once

#include "platform/FileURL.h"

class QObject;

namespace sorvel {

// `context` bounds the wait for the file manager's answer; when it is a widget, the note stands by it.
void revealInFileManager(const FileURL& url, QObject* context);

}  // namespace sorvel
