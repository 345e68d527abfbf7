/*
 * Installs the test hooks when SORVEL_TEST_HOOKS is defined and is an empty function otherwise, so
 * a caller needs no condition of its own.
 */
#include "SorvelApp/Frame/TestSeams.h"

#ifdef SORVEL_TEST_HOOKS

#include "SorvelApp/Frame/HelperTestHook.h"
#include "SorvelApp/Frame/WidgetProbe.h"
#include "platform/SetIdEnvironment.h"

#include <QtCore/QString>

namespace sorvel::TestSeams {

void installIfRequested(QObject* application) {
    // Kept first, so that the probe's variable is not even read in such a start.
    if (SetIdEnvironment::startedSetId()) return;
    if (const QString probe = qEnvironmentVariable("SORVEL_WIDGET_PROBE"); !probe.isEmpty())
        WidgetProbe::install(application, probe);
    HelperTestHook::installIfRequested(application);
}

}  // namespace sorvel::TestSeams

#else

namespace sorvel::TestSeams {

void installIfRequested(QObject*) {}

}  // namespace sorvel::TestSeams

#endif
