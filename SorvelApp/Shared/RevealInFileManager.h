// Shows an item selected in the desktop's file manager, or opens its folder where no file manager answers.
#pragma once

#include "platform/FileURL.h"

class QObject;

namespace sorvel {

// `context` bounds the wait for the file manager's answer.
void revealInFileManager(const FileURL& url, QObject* context);

}  // namespace sorvel
