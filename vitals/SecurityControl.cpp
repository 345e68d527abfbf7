/*
 * Holds the fixed facts about each macOS security control: its stored name, its title and
 * explanation, the command that reports its state, and where to change it or read more. Each
 * function is a lookup by control with no state, and nothing here runs a command or opens a page.
 * The switches have no default, so a compiler that warns about unhandled enumerators points at
 * each place a new control must be added. The returns after them serve values outside the
 * enumeration.
 */
#include "SecurityControl.h"

namespace sorvel::SecurityControls {

// The views point at string literals, which last as long as the program, so callers may keep them.
std::string_view rawValue(SecurityControl control) {
    switch (control) {
    case SecurityControl::fileVault: return "fileVault";
    case SecurityControl::firewall: return "firewall";
    case SecurityControl::gatekeeper: return "gatekeeper";
    case SecurityControl::systemIntegrity: return "systemIntegrity";
    }
    return {};
}

std::optional<SecurityControl> fromRawValue(std::string_view raw) {
    // Searching through rawValue() keeps the two directions in step without a second table. The
    // match is exact, case included: "firewall" is found, "Firewall" is not.
    for (const SecurityControl control : allCases) {
        if (rawValue(control) == raw) return control;
    }
    return std::nullopt;
}

std::string_view title(SecurityControl control) {
    switch (control) {
    case SecurityControl::fileVault: return "FileVault";
    case SecurityControl::firewall: return "Firewall";
    case SecurityControl::gatekeeper: return "Gatekeeper";
    case SecurityControl::systemIntegrity: return "System Integrity Protection";
    }
    return {};
}

// Each tool is named by its absolute path, with its arguments as separate items, and is asked only
// to report its status.
Command command(SecurityControl control) {
    switch (control) {
    case SecurityControl::fileVault: return {"/usr/bin/fdesetup", {"status"}};
    case SecurityControl::firewall: return {"/usr/libexec/ApplicationFirewall/socketfilterfw", {"--getglobalstate"}};
    case SecurityControl::gatekeeper: return {"/usr/sbin/spctl", {"--status"}};
    case SecurityControl::systemIntegrity: return {"/usr/bin/csrutil", {"status"}};
    }
    return {};
}

std::optional<std::string_view> settingsURL(SecurityControl control) {
    switch (control) {
    case SecurityControl::fileVault: return "x-apple.systempreferences:com.apple.preference.security?FileVault";
    case SecurityControl::firewall: return "x-apple.systempreferences:com.apple.preference.security?Firewall";
    case SecurityControl::gatekeeper: return "x-apple.systempreferences:com.apple.preference.security";
    // No settings page is offered for this control, so a caller must handle the empty result.
    case SecurityControl::systemIntegrity: return std::nullopt;
    }
    return std::nullopt;
}

// The texts also say what a reading does not prove, so a change to what is read may need a change
// here.
std::string_view explanation(SecurityControl control) {
    switch (control) {
    case SecurityControl::fileVault:
        return "FileVault adds password protection to startup-disk data. On Apple silicon and T2 Macs, built-in "
               "storage remains encrypted even when FileVault is off.";
    case SecurityControl::firewall:
        return "The macOS application firewall controls incoming connections. This reading does not check "
               "individual app rules or other network filters.";
    case SecurityControl::gatekeeper:
        return "Gatekeeper checks downloaded apps before they run. This reads the assessment setting; it does "
               "not scan apps or certify that this Mac is free of malware.";
    case SecurityControl::systemIntegrity:
        return "macOS restricts changes to protected system locations. Custom configurations require "
               "interpretation in Apple’s guidance.";
    }
    return {};
}

// Returns an owned string because the address is joined at run time from the shared host and a
// path. Each path must therefore begin with a slash; a value outside the enumeration leaves it
// empty and gives the host alone.
std::string supportURL(SecurityControl control) {
    std::string_view path;
    switch (control) {
    case SecurityControl::fileVault: path = "/en-gb/guide/mac-help/mh11785/26/mac"; break;
    case SecurityControl::firewall: path = "/en-mk/guide/mac-help/mh34041/mac"; break;
    case SecurityControl::gatekeeper: path = "/en-us/102445"; break;
    case SecurityControl::systemIntegrity: path = "/en-us/102149"; break;
    }
    return std::string(supportHost) + std::string(path);
}

}  // namespace sorvel::SecurityControls
