// Shows an item selected in the desktop's file manager (freedesktop FileManager1), or opens its folder where no
// file manager answers.
#pragma once

#include "platform/FileURL.h"

class QObject;

namespace sorvel::FileManagerReveal {

// `context` owns the pending call; the answer is dropped when it goes.
void reveal(const FileURL& url, QObject* context);

}  // namespace sorvel::FileManagerReveal
