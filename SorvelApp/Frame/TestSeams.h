// The test seams: the widget probe (SORVEL_WIDGET_PROBE naming its file, WidgetProbe.h) and the administrator
// helper's test hook (HelperTestHook.h). Only the program the tests run has them (SorvelAppWithTestSeams, built with
// SORVEL_TEST_HOOKS); the application a person runs and an installation ships reads none of their variables, and the
// program with them honours none in a set-id start either: a set-id start is a person's, whatever program it runs.
#pragma once

class QObject;

namespace sorvel::TestSeams {

void installIfRequested(QObject* application);

}  // namespace sorvel::TestSeams
