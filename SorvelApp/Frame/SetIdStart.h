// What a set-id start of the application (installed root's and setgid to a group of its own, which the
// administrator helper trusts) holds back before any library reads its environment or loads a plugin: the
// environment keeps only what selects no code (SetIdEnvironment), a toolkit option that chooses plugins or a platform
// ends the start, the desktop's platform theme stays unloaded, and plugins come from the system's folder alone. Qt
// also reads qt.conf and plugins from the folder of the path the program was started by: started through a link in
// a folder anybody but root can change, the process gives up the group at once, so that nothing found there runs
// with it.
#pragma once

#include <QtCore/QString>

#include <optional>

namespace sorvel::SetIdStart {

struct Prepared {
    std::optional<int> exitStatus;  // the start ends with it
    QString pluginFolder;  // the system's, the only folder plugins come from
};

// Call first in main, only in a set-id start, before the application object exists.
Prepared prepare(int argc, char** argv);

// Right after the application object exists: Qt added the program's own folder to the plugin folders as it started.
void keepPluginsTo(const QString& folder);

}  // namespace sorvel::SetIdStart
