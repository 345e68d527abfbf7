/*
 * Serialises questions to an external checker program and turns its exit status into an allowance
 * or a reason for refusal. A connection first takes a turn, waiting in ticket order on a shared
 * queue, and then asks for the refusal with that turn, whose deadline was fixed when it began to
 * wait. Destroying the turn lets the next connection ask, so it must live until the answer is in.
 * Text from the request is decoded, stripped of hidden characters, cut and encoded again before it
 * becomes an argument of the checker.
 */
#include "HelperAuthority.h"

#include "CheckerChain.h"

#include "platform/Subprocess.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace sorvel {

namespace {

using Clock = std::chrono::steady_clock;

// Lies outside isHidden's ranges, so a malformed byte stays visible in the result instead of
// vanishing.
constexpr char32_t replacement = 0xFFFD;

// The next code point of `text` at `at`, moving past it; U+FFFD for a byte that starts no valid sequence (overlong
// forms, surrogates and values beyond U+10FFFF included), moving past that byte alone.
char32_t nextCodePoint(std::string_view text, std::size_t& at) {
    // Unsigned, so that a byte above 0x7F does not turn negative in the comparisons and shifts
    // below. The caller keeps `at` below text.size().
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        least = 0x10000;
    } else {
        ++at;
        return replacement;
    }
    // A sequence cut off by the end of the text must be caught before the loop reads its
    // continuation bytes.
    if (at + length > text.size()) {
        ++at;
        return replacement;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return replacement;
        }
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    // `least` catches overlong forms: C0 80 decodes to 0, below 0x80, so C0 gives U+FFFD and the
    // stray 80 gives another on the next call.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++at;
        return replacement;
    }
    at += length;
    return value;
}

// Characters a prompt must not be given from a request: controls (C0, DEL, C1), line and paragraph separators, and
// the invisible ones that format text, change its direction or hide in it.
bool isHidden(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

// Checks nothing itself: callers pass only values nextCodePoint returned or the ellipsis. U+2026
// becomes E2 80 A6.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

// Who waits for the turn, in the order they asked, and whether a question is open.
class HelperAuthority::Queue {
public:
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    std::deque<std::uint64_t> waiting;
    // Tickets only grow, so the front of `waiting` is the earliest request still in line. The
    // mutex guards this and the other fields.
    std::uint64_t next = 0;
};

// A moved-from turn has no queue and releases nothing. The pointer is not owning, so a turn must
// not outlive the authority's queue.
HelperAuthority::Turn::~Turn() {
    if (!queue_) return;
    {
        const std::lock_guard lock(queue_->mutex);
        queue_->open = false;
    }
    // Wakes all, since each waiter tests for its own ticket and a single wake-up could reach one
    // that is not next.
    queue_->changed.notify_all();
}

HelperAuthority::HelperAuthority(std::string checker, std::chrono::milliseconds timeout)
    : checker_(std::move(checker)), timeout_(timeout), questions_(std::make_unique<Queue>()) {}

// Defaulted here, where Queue is complete, as unique_ptr needs to destroy it. Moving keeps the
// queue's address, so open turns stay valid.
HelperAuthority::HelperAuthority(HelperAuthority&&) noexcept = default;
HelperAuthority::~HelperAuthority() = default;

std::optional<HelperAuthority::Turn> HelperAuthority::turn(const std::function<void()>& waiting) const {
    const auto deadline = Clock::now() + timeout_;
    Queue& queue = *questions_;
    std::unique_lock lock(queue.mutex);
    const std::uint64_t ticket = queue.next++;
    queue.waiting.push_back(ticket);
    // front() is safe because this ticket stays in the deque until the code below removes it.
    const auto mine = [&] { return !queue.open && queue.waiting.front() == ticket; };
    if (!mine()) {
        // The callback runs unlocked so that it holds up no other connection; the wait below tests
        // the condition afresh.
        lock.unlock();
        waiting();
        lock.lock();
    }
    // A turn that is free is granted even when the deadline has just passed; refusal() then finds
    // no time left.
    if (!queue.changed.wait_until(lock, deadline, mine)) {
        queue.waiting.erase(std::find(queue.waiting.begin(), queue.waiting.end(), ticket));
        lock.unlock();
        // The next in line may be free now.
        queue.changed.notify_all();
        return std::nullopt;
    }
    queue.waiting.pop_front();
    queue.open = true;
    return Turn(&queue, deadline);
}

std::string HelperAuthority::shown(std::string_view text, std::size_t limit) {
    std::u32string kept;
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = nextCodePoint(text, at);
        if (!isHidden(c)) kept += c;
    }
    // Counts code points after hidden ones are dropped: with a limit of 80, 81 become 79 and the
    // ellipsis. A limit of 0 cuts nothing.
    if (kept.size() > limit && limit > 0) {
        kept.resize(limit - 1);
        kept += U'\u2026';
    }
    std::string out;
    for (const char32_t c : kept) appendUtf8(out, c);
    return out;
}

std::vector<std::string> HelperAuthority::arguments(const PinnedCaller& caller, const Removal& removal) {
    return {"--action-id",
            std::string(action),
            "--process",
            std::to_string(caller.pid) + "," + std::to_string(caller.startTime) + "," + std::to_string(caller.user),
            "--allow-user-interaction",
            "--detail",
            "item",
            shown(removal.item, nameLimit),
            "--detail",
            "path",
            shown(removal.path, pathLimit)};
}

std::optional<std::string> HelperAuthority::refusal(const Turn& turn, const PinnedCaller& caller,
                                                    const Removal& removal) const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(turn.deadline() - Clock::now());
    // The cast drops fractions, so less than a whole millisecond left also refuses.
    if (left <= std::chrono::milliseconds::zero()) return "the authority was not asked in time";
    Subprocess::Request request;
    request.executable = checker_;
    request.arguments = arguments(caller, removal);
    // The same constant CheckerChain searches for a program env is given by name, so the check and
    // the run look in the same folders.
    request.environment = {{"PATH", std::string(CheckerChain::searchPath)}, {"LC_ALL", "C"}};
    request.timeout = left;
    request.outputLimit = 4096;
    request.killGrace = std::chrono::seconds(2);
    Subprocess::Result result;
    try {
        result = Subprocess::run(request);
    } catch (const std::exception& error) {
        return "the authority's check could not start: " + std::string(error.what());
    }
    if (result.timedOut) return "the authority did not answer in time";
    // Must come before the test for 0, since `status` holds a signal number here and not an exit
    // status.
    if (!result.exited) return "the authority's check ended by signal " + std::to_string(result.status);
    if (result.status == 0) return std::nullopt;
    std::string said = result.output;
    while (!said.empty() && (said.back() == '\n' || said.back() == ' ')) said.pop_back();
    // Status 1 with the output "no" reads "the authority refused (status 1): no"; without output
    // it ends at the bracket.
    return "the authority refused (status " + std::to_string(result.status) + (said.empty() ? ")" : "): " + said);
}

}  // namespace sorvel
