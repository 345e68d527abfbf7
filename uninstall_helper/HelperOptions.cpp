/*
 * Turns the helper's arguments into its settings, starting from the defaults and overwriting one
 * field per option. Arguments are read strictly as pairs of option and value, and the first bad
 * one ends the parse with HelperSetupError. Delays go through one shared range check.
 */
#include "HelperOptions.h"

#include "HelperConfiguration.h"
#include "HelperSetupError.h"

#include "SorvelScanner/Applications/ProtectedUninstall.h"

#include <charconv>

namespace sorvel {

namespace {

// A delay in seconds, from a millisecond to an hour.
std::chrono::milliseconds delay(const std::string& option, const std::string& text) {
    double seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The whole text must be a number, so "2s" fails because parsing stops at the "s". The negated
    // range also refuses "nan", for which every comparison is false.
    if (error != std::errc() || end != text.data() + text.size() || !(seconds >= 0.001 && seconds <= 3600))
        throw HelperSetupError(option + " takes a number of seconds, not " + text);
    // Fractions of a millisecond are cut off: "1.5" gives 1500 ms, "0.0015" gives 1 ms.
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

}  // namespace

HelperOptions::HelperOptions()
    : configuration(HelperConfiguration::installedPath()), socket(ProtectedUninstall::socketPath) {}

HelperOptions HelperOptions::parse(const std::vector<std::string>& arguments, uid_t realUser) {
    HelperOptions options;
    // With no arguments the defaults stand, whoever the real user is.
    if (!arguments.empty() && realUser != 0)
        throw HelperSetupError("Options are accepted only when root starts the helper.");
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        const std::string& option = arguments[i];
        // An option in last place has no value to read. An option given twice keeps its later
        // value.
        if (i + 1 >= arguments.size()) throw HelperSetupError(option + " needs a value");
        const std::string& value = arguments[i + 1];
        if (option == "--configuration") {
            options.configuration = value;
        } else if (option == "--socket") {
            options.socket = value;
        } else if (option == "--applications-folder") {
            options.applicationsFolder = value;
        } else if (option == "--idle-after-start") {
            options.idleAfterStart = delay(option, value);
        } else if (option == "--idle-after-last") {
            options.idleAfterLast = delay(option, value);
        } else if (option == "--authority-timeout") {
            options.authorityTimeout = delay(option, value);
        } else if (option == "--call-timeout") {
            options.callTimeout = delay(option, value);
        } else {
            throw HelperSetupError("Unknown option " + option);
        }
    }
    return options;
}

}  // namespace sorvel
