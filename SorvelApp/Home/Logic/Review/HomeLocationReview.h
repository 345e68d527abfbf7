// The category review sheet of the Home screen, as texts and flags: which locations it lists and which can be
// ticked, each location's row (tick, size, status line and helping action) and the footer with the selection.
// A tick is offered by the same rule the sheet's commit uses, so the footer counts exactly what the commit
// carries into the cleanup selection.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomePresenter.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvel {

struct HomeLocationStatus {
    enum class Kind { none, ready, tools, info };
    Kind kind = Kind::none;
    std::string text = {};
    std::optional<std::string> reason = {};  // the block reason, under an info line

    bool operator==(const HomeLocationStatus&) const = default;
};

struct HomeReviewRowHeader {
    std::string label;  // the location's last path component
    bool checked = false;
    bool enabled = false;
    std::string size;  // "≥ 1 GB" when partly measured
    std::string help;  // about shared files, or empty

    bool operator==(const HomeReviewRowHeader&) const = default;
};

struct HomeReviewFooter {
    std::string headline;
    std::string note;
    std::optional<std::string> appsNote;
    std::optional<std::string> toolsNote;
    std::vector<HomeButton> buttons;

    bool operator==(const HomeReviewFooter&) const = default;
};

namespace HomeLocationReview {

// The kind's locations the commit may carry: ready ones, and quit-to-clean ones the shown quit plan covers.
std::set<std::string> commitIDs(const HomeFacts& facts, JunkCategory kind);
// The cleanup selection after the sheet of `kind` closes with `selection` ticked.
std::set<std::string> committed(const HomeFacts& facts, JunkCategory kind, const std::set<std::string>& selection);

// Every location of the kind (no storage findings), and those the filter shows.
std::vector<JunkCandidate> locations(const HomeFacts& facts, JunkCategory kind);
std::vector<JunkCandidate> shown(const std::vector<JunkCandidate>& all, const std::string& query);
// Whether `text` contains `query`, letter case aside.
bool matches(const std::string& text, const std::string& query);

HomeReviewRowHeader rowHeader(const JunkCandidate& location, const HomeFacts& facts, bool working);
HomeLocationStatus status(const JunkCandidate& location);
std::vector<HomeButton> actions(const JunkCandidate& location, const HomeFacts& facts, bool working);
// The footer over the ticked locations the commit would carry.
HomeReviewFooter footer(const std::vector<JunkCandidate>& selected, const HomeFacts& facts, bool working);
std::vector<JunkCandidate> selectedForFooter(const HomeFacts& facts, JunkCategory kind);

}  // namespace HomeLocationReview

}  // namespace sorvel
