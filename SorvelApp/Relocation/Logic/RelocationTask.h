// A move or move back as the task sheet follows it: the items in order, the current item's progress, one outcome
// per item that ended, and where a finished move stands with its originals. Plain values, main thread only.
#pragma once

#include "SorvelScanner/Relocation/RelocationKind.h"
#include "SorvelScanner/RelocationEngine/RelocationProgress.h"
#include "platform/FileURL.h"
#include "platform/Uuid.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace sorvel {

// What a move put on the drive, or a move back brought home.
struct RelocationMovedItem {
    Uuid id;  // the move's journal
    std::string name;
    RelocationKind kind = RelocationKind::folder;
    std::int64_t bytes = 0;
    FileURL source;
    std::string drive;

    // The title of its open button; `opened` when the user opened it already.
    std::string openActionTitle(bool opened) const;

    bool operator==(const RelocationMovedItem&) const = default;
};

struct RelocationTask {
    enum class Kind { move, moveBack };

    struct Moved {
        RelocationMovedItem item;
        bool operator==(const Moved&) const = default;
    };
    struct Failed {
        std::string reason;
        bool operator==(const Failed&) const = default;
    };
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };
    using Outcome = std::variant<Moved, Failed, Cancelled>;

    struct ItemOutcome {
        std::string name;
        Outcome outcome;
        bool operator==(const ItemOutcome&) const = default;
    };

    // Where a finished move stands with the originals kept on this computer.
    struct After {
        enum class Kind { freed, check, freeing, undoing, undone };
        Kind kind = Kind::check;
        std::int64_t freedBytes = 0;  // freed only

        static After of(Kind kind) { return {kind, 0}; }
        static After freed(std::int64_t bytes) { return {Kind::freed, bytes}; }
        bool operator==(const After& other) const {
            return kind == other.kind && (kind != Kind::freed || freedBytes == other.freedBytes);
        }
    };

    Uuid id = Uuid::random();
    Kind kind = Kind::move;
    std::string drive;
    std::vector<std::string> names;
    std::vector<RelocationKind> kinds;
    std::size_t index = 0;
    RelocationProgress progress;
    bool cancellable = true;
    std::vector<ItemOutcome> outcomes;
    bool finished = false;
    std::set<Uuid> opened;
    After after;
    std::optional<std::string> notice;

    // The moved item of every moved outcome, in outcome order.
    std::vector<RelocationMovedItem> movedItems() const;
    // A finished move still at check whose every moved item was opened and is ready to confirm.
    bool canFreeOriginals(const std::set<Uuid>& ready) const;

    bool operator==(const RelocationTask&) const = default;
};

// The texts of the move steps, the unplugged-drive warning and the acknowledgement, shared by the sheets.
namespace RelocationFlow {

enum class StepState { todo, now, done };
struct Step {
    std::string title;
    StepState state = StepState::todo;
    bool operator==(const Step&) const = default;
};

std::array<Step, 3> steps(RelocationTask::Kind kind, RelocationProgress::Stage stage, const std::string& name,
                          const std::string& drive);
std::string unpluggedWarnings(const std::vector<RelocationKind>& kinds, const std::string& name,
                              const std::string& drive);
std::string acknowledgement(const std::vector<RelocationKind>& kinds, const std::string& name);

}  // namespace RelocationFlow

}  // namespace sorvel
