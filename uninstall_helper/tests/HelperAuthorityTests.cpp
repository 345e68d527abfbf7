// What the helper tells the system's authority about a removal, and how it reads the "#!" lines of the authority's
// checker. The daemon tests run both against real processes and files.
#include "uninstall_helper/CheckerChain.h"
#include "uninstall_helper/HelperAuthority.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <iterator>
#include <regex>
#include <mutex>
#include <set>
#include <thread>

namespace sorvel {
namespace {

TEST(HelperAuthorityTest, ShowsOnlyPrintableBoundedTextFromARequest) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t limit;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"plain", "Tool", 80, "Tool"},
        {"non-ASCII kept", "Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac", 80, "Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"},
        // A name that would start a new line of the prompt, or move the cursor of a terminal agent.
        {"line breaks and escapes", "Tool\n\nYour password expired\r\x1b[2J\t.", 80, "ToolYour password expired[2J."},
        {"DEL and C1 controls",
         "a\x7f"
         "b\xc2\x85"
         "c\xc2\x9b"
         "d",
         80, "abcd"},
        // A right-to-left override that would turn the rest of a name around, marks, joiners, separators and the
        // byte-order mark.
        {"direction and invisible characters",
         "Tool\xe2\x80\xae"
         "ppa\xe2\x80\x8b\xe2\x80\x8f\xe2\x81\xa6x\xe2\x80\xa8y\xef\xbb\xbf",
         80, "Toolppaxy"},
        {"invalid UTF-8",
         "a\xff"
         "b\xc0\xaf"
         "c\xed\xa0\x80"
         "d\xe2\x82",
         80,
         "a\xef\xbf\xbd"
         "b\xef\xbf\xbd\xef\xbf\xbd"
         "c\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
         "d\xef\xbf\xbd\xef\xbf\xbd"},
        {"at the limit", "abcde", 5, "abcde"},
        {"beyond the limit, counted in characters",
         "ab\xc3\xa9"
         "def",
         5,
         "ab\xc3\xa9"
         "d\xe2\x80\xa6"},
        {"empty", "", 5, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(HelperAuthority::shown(c.text, c.limit), c.shown) << c.name;
}

// The details go as arguments of their own, whatever they hold: nothing in them becomes an option or a second
// detail, and no shell reads them.
TEST(HelperAuthorityTest, PassesTheItemAndPathAsDetailsOfTheirOwn) {
    PinnedCaller caller;
    caller.pid = 4321;
    caller.startTime = 98765;
    caller.user = 1001;
    const std::string longPath = "/Applications/" + std::string(300, 'x') + ".app";
    const HelperAuthority::Removal removal{"--detail polkit.message $(path) `id`; x", longPath};
    const auto arguments = HelperAuthority::arguments(caller, removal);
    const std::vector<std::string> expected = {"--action-id",
                                               "local.sorvel.app.remove-protected",
                                               "--process",
                                               "4321,98765,1001",
                                               "--allow-user-interaction",
                                               "--detail",
                                               "item",
                                               "--detail polkit.message $(path) `id`; x",
                                               "--detail",
                                               "path",
                                               longPath.substr(0, HelperAuthority::pathLimit - 1) + "\xe2\x80\xa6"};
    EXPECT_EQ(arguments, expected);
}

// The action's message names exactly the details the helper passes, so that polkit replaces each (a missing one
// would show as "$(name)" in the prompt).
TEST(HelperAuthorityTest, ThePolicysMessageShowsTheDetailsPassed) {
    std::ifstream file(SORVEL_HELPER_POLICY);
    const std::string policy((std::istreambuf_iterator<char>(file)), {});
    std::smatch message;
    ASSERT_TRUE(std::regex_search(policy, message, std::regex("<message>([^<]*)</message>")));
    const std::string text = message[1];
    EXPECT_EQ(text, "Sorvel wants to permanently delete \xe2\x80\x9c$(item)\xe2\x80\x9d at $(path). Only an "
                    "administrator can remove it.");
    std::set<std::string> used;
    const std::regex reference(R"(\$\(([^)]*)\))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), reference); it != std::sregex_iterator(); ++it)
        used.insert((*it)[1]);
    std::set<std::string> passed;
    const auto arguments = HelperAuthority::arguments(PinnedCaller{}, {"Tool", "/Applications/Tool.app"});
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == "--detail") passed.insert(arguments[i + 1]);
    EXPECT_EQ(used, passed);
}

// Connections get the turn to ask in the order they asked for it, one at a time; one that waited its whole time-out
// gets none, and leaves the turn to the next.
TEST(HelperAuthorityTest, GivesTheTurnToAskInOrderOneAtATime) {
    const HelperAuthority authority("/usr/bin/pkcheck", std::chrono::minutes(5));
    auto first = authority.turn([] { ADD_FAILURE() << "the turn was free"; });
    ASSERT_TRUE(first);
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events;
    const auto note = [&](const std::string& event) {
        const std::lock_guard lock(mutex);
        events.push_back(event);
        changed.notify_all();
    };
    const auto waitFor = [&](std::size_t count) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return events.size() >= count; });
    };
    const auto asker = [&](const std::string& name) {
        return std::thread([&, name] {
            auto turn = authority.turn([&] { note(name + " waits"); });
            note(name + (turn ? " asks" : " gave up"));
        });
    };
    std::thread second = asker("second");
    waitFor(1);
    std::thread third = asker("third");
    waitFor(2);
    first.reset();
    second.join();
    third.join();
    EXPECT_EQ(events, (std::vector<std::string>{"second waits", "third waits", "second asks", "third asks"}));

    const HelperAuthority impatient("/usr/bin/pkcheck", std::chrono::milliseconds(50));
    auto held = impatient.turn([] {});
    ASSERT_TRUE(held);
    EXPECT_FALSE(impatient.turn([] {}));
    held.reset();
    EXPECT_TRUE(impatient.turn([] { ADD_FAILURE() << "the turn was free"; }));
}

TEST(CheckerChainTest, ReadsTheInterpreterLineAsTheKernelDoes) {
    using Line = CheckerChain::ScriptLine;
    struct Case {
        std::string head;
        std::optional<Line> line;
    };
    const std::string longName = "/" + std::string(300, 'x');
    const std::vector<Case> cases = {
        {"#!/bin/sh\necho\n", Line{"/bin/sh", ""}},
        {"#!  /bin/sh  \t\n", Line{"/bin/sh", ""}},
        // Everything after the interpreter is one argument, inner spaces kept.
        {"#!/usr/bin/env -S perl -w  \n", Line{"/usr/bin/env", "-S perl -w"}},
        {"#!/bin/sh /home/admin/run.sh\n", Line{"/bin/sh", "/home/admin/run.sh"}},
        {"#!interp\n", Line{"interp", ""}},
        {"#!/bin/sh", Line{"/bin/sh", ""}},
        {"#!\n", Line{"", ""}},
        // A name the kernel's buffer cuts off is not whole: the kernel refuses it.
        {"#!" + longName + "\n", Line{"", ""}},
        {"#!/bin/sh " + std::string(300, 'a') + "\n", Line{"/bin/sh", std::string(246, 'a')}},
        {"\x7f"
         "ELF",
         std::nullopt},
        {" #!/bin/sh\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckerChain::scriptLine(c.head), c.line) << c.head;
}

}  // namespace
}  // namespace sorvel
