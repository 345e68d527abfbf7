// SorvelUninstallHelper: the administrator helper daemon (HelperDaemon.h).
#include "HelperDaemon.h"
#include "HelperLog.h"
#include "HelperSetupError.h"

#include <csignal>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace sorvel;
    HelperLog::open();
    // Writing to a caller that has hung up then fails with EPIPE instead of ending the whole
    // helper.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        // `argv + 1` drops the program name, which would otherwise be read as the first option.
        HelperDaemon daemon(HelperDaemon::check(std::vector<std::string>(argv + 1, argv + argc)));
        return daemon.run();
    } catch (const HelperSetupError& error) {
        HelperLog::write(LOG_ERR, error.what());
        return HelperSetupError::exitStatus;
    } catch (const std::exception& error) {
        HelperLog::write(LOG_ERR, std::string("The helper stopped: ") + error.what());
        return 1;
    }
}
