// A test seam of the program with the test seams only (TestSeams.h): with SORVEL_TEST_HELPER_SOCKET naming an
// administrator helper's socket and SORVEL_TEST_HELPER_REQUEST a file holding an application removal request, the
// program prints "painted dumpable=<n>" once its first window has painted (n: what PR_GET_DUMPABLE reads), then for
// each line "send" on its standard input sends the request through its own client of the helper and prints
// "result <json>", "refused <text>" or "unknown". The helper's tests drive the program through it.
#pragma once

class QObject;

namespace sorvel::HelperTestHook {

void installIfRequested(QObject* application);

}  // namespace sorvel::HelperTestHook
