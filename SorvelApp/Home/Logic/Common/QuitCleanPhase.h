// The phase of the quit-and-clean sheet, owned and moved forward by the Home screen: the user picks the apps to
// quit, the chosen apps are asked to quit and waited for, then the cleanup runs.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomeQuitCopy.h"

#include <cstdint>
#include <set>
#include <variant>

namespace sorvel {

struct QuitCleanPhase {
    struct Choose {
        bool operator==(const Choose&) const = default;
    };
    struct Quitting {
        std::set<std::int32_t> chosen;  // process identifiers of the apps asked to quit
        double startedAt = 0;  // the Home clock's uptime when asking began
        bool operator==(const Quitting&) const = default;
    };
    struct Cleaning {
        HomeQuitCopy::Finish finish;
        bool operator==(const Cleaning&) const = default;
    };

    std::variant<Choose, Quitting, Cleaning> value = Choose{};

    static QuitCleanPhase choose() { return {Choose{}}; }
    static QuitCleanPhase quitting(std::set<std::int32_t> chosen, double startedAt) {
        return {Quitting{std::move(chosen), startedAt}};
    }
    static QuitCleanPhase cleaning(HomeQuitCopy::Finish finish) { return {Cleaning{std::move(finish)}}; }

    const Quitting* asQuitting() const { return std::get_if<Quitting>(&value); }
    const Cleaning* asCleaning() const { return std::get_if<Cleaning>(&value); }
    bool isChoose() const { return std::holds_alternative<Choose>(value); }

    bool operator==(const QuitCleanPhase&) const = default;
};

}  // namespace sorvel
