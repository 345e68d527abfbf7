// The identity of this running build for the scan report: the information dictionary and the program file.
#pragma once

#include "SorvelScanner/Junk/ScanDiagnosticReport.h"

namespace sorvel {

// Read at the moment of the call; a value that cannot be read stays absent.
ScanDiagnosticReport::AppIdentity runningAppIdentity();

}  // namespace sorvel
