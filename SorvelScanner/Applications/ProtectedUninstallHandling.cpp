/*
 * Turns one removal request into one reply, running the checks and, when asked to, the deletion.
 * Bytes pass through answer, which decodes them, calls the checker for that kind of request and
 * encodes the outcome; perform and performSystem start from a request already decoded. Both kinds
 * meet in checkedRemoval, which takes its rule test and its policy grant as callables and fixes
 * the order of steps. With `removing` false the same checks run, but a pass ends without a result
 * and nothing is deleted.
 */
#include "ProtectedUninstallHandling.h"

#include "ProtectedUninstall.h"
#include "ProtectedUninstallWire.h"

#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/ReviewedDeletion/DeletionFailure.h"
#include "SorvelScanner/ReviewedDeletion/ReviewPlan.h"
#include "SorvelScanner/ReviewedDeletion/ReviewedDeletion.h"

#include <vector>

namespace sorvel::ProtectedUninstall {

namespace {

// Where the two kinds of request differ in what the user reads.
struct RemovalTexts {
    const char* missing;
    const char* changed;
    const char* reviewReason;
    const char* digestDiffers;
    const char* programRunning;
};

// Filled by position: all five fields are plain text pointers, so a swapped pair would still
// compile and show the user the wrong message.
constexpr RemovalTexts applicationTexts = {
    "The app is no longer there. Refresh the inventory.",
    "The app changed after you reviewed it. Refresh the inventory.",
    "Administrator helper removal of a reviewed app",
    "Files changed after you reviewed them. Nothing was deleted; refresh and review again.",
    "A program from this app is still running. Quit it and try again.",
};

constexpr RemovalTexts systemTexts = {
    "This item is no longer there. Scan again.",
    "This item changed after you reviewed it. Scan again.",
    "Administrator helper removal of reviewed system junk",
    "Files changed after you reviewed them. Nothing was deleted; scan and review again.",
    "A program is running from this item. Quit it and try again.",
};

// The checks both requests share, in the order the user should hear about problems: a vanished item before a
// changed one, a changed one before any rule, the rules before the manifest walk, and the process list last,
// right before deleting. Without `removing`, nothing when every check passed.
template <class Refusal, class PolicyAccess>
std::optional<Result> checkedRemoval(const std::string& path, const FileIdentity& rootIdentity,
                                     const std::string& digest, const RemovalTexts& texts, std::uint32_t caller,
                                     const FileURL& callerHome, const RunningExecutables& runningExecutables,
                                     bool removing, std::stop_token stop, Refusal&& refusal,
                                     PolicyAccess&& grantAccess) {
    FileURL url(path);
    FileIdentity identity;
    try {
        identity = FileIdentity::read(url);
    } catch (const std::exception&) {
        return Result::refused(texts.missing);
    }
    if (identity != rootIdentity) return Result::refused(texts.changed);
    url.isDirectory = identity.isDirectory();
    if (auto reason = refusal(url, identity)) return Result::refused(std::move(*reason));

    // The policy is built for the calling user, not for the account this code runs under, and the
    // grant comes only after the rules have accepted the item.
    FilePolicy policy({}, {}, callerHome, caller);
    grantAccess(policy, url);
    std::optional<ReviewedItem> item;
    try {
        item = ReviewPlan::capture(url, identity, texts.reviewReason, policy, false);
    } catch (const std::exception& error) {
        return Result::refused(error.what());
    }
    // Catches changes below the item that its own identity does not show, by comparing the
    // inventory captured now with the digest sent in the request.
    if (inventoryDigest(item->inventory()) != digest) return Result::refused(texts.digestDiffers);

    // A missing lister and a failed listing both end in refusal, because an unknown process list
    // must not pass for one without matches.
    const auto running = runningExecutables ? runningExecutables() : std::nullopt;
    if (!running) return Result::refused("Running programs could not be checked. Nothing was deleted.");
    if (runsInside(url.path, *running)) return Result::refused(texts.programRunning);
    if (!removing) return std::nullopt;

    try {
        // A stop asked before this point removes nothing; one asked later stops before the next entry.
        ReviewedDeletion::remove(*item, policy, nullptr, {}, {}, std::move(stop));
    } catch (const DeletionFailure& failure) {
        // Permission denied is reported only when nothing is gone yet; the same error after some
        // contents were removed becomes a failure with that flag set, so the caller learns of the
        // partial deletion.
        const bool denied = failure.permissionDenied() && !failure.removedContents();
        return Result{denied ? Result::Status::permissionDenied : Result::Status::failed, failure.removedContents(),
                      failure.reason()};
    } catch (const std::exception& error) {
        return Result{Result::Status::failed, false, error.what()};
    }
    return Result{Result::Status::deleted, true, "Permanently deleted."};
}

// Binds the application rules to the shared sequence. The lambdas capture by reference, which
// holds because both are called before checkedRemoval returns.
std::optional<Result> checkedApplication(const Request& request, std::uint32_t caller, const FileURL& callerHome,
                                         const FileURL& applications, std::uint32_t rootOwner,
                                         const RunningExecutables& runningExecutables, bool removing,
                                         std::stop_token stop) {
    return checkedRemoval(
        request.path, request.rootIdentity, request.inventoryDigest, applicationTexts, caller, callerHome,
        runningExecutables, removing, std::move(stop),
        [&](const FileURL& url, const FileIdentity& identity) {
            return refusal(url, identity, request.bundleID, applications, rootOwner);
        },
        [&](FilePolicy& policy, const FileURL& url) {
            policy.applicationBundleRoot = url;
            policy.protectedBundleAccess = ProtectedBundleAccess{caller};
        });
}

std::optional<Result> checkedSystem(const SystemRequest& request, std::uint32_t caller, const FileURL& callerHome,
                                    const FileURL& library, std::uint32_t rootOwner,
                                    const RunningExecutables& runningExecutables,
                                    const SystemJunk::ProgramExists& programExists, bool removing,
                                    std::stop_token stop) {
    return checkedRemoval(
        request.path, request.rootIdentity, request.inventoryDigest, systemTexts, caller, callerHome,
        runningExecutables, removing, std::move(stop),
        [&](const FileURL& url, const FileIdentity& identity) {
            return SystemJunk::refusal(url, identity, request.kind, library, rootOwner, programExists);
        },
        [&](FilePolicy& policy, const FileURL& url) {
            policy.systemJunkRoot = url;
            policy.systemJunkAccess = ProtectedBundleAccess{caller};
            policy.systemLibrary = library;
            // Captures nothing, since the policy stores it beyond this lambda's call. It accepts
            // an item of any kind; the kind named in the request goes to the refusal rules above.
            policy.systemJunkClassifier = [](const FileURL& item, const FileURL& folder) {
                return SystemJunk::kind(item, folder).has_value();
            };
        });
}

// The reply bytes of the request's outcome; nothing when a check alone (`removing` false) found nothing to refuse.
template <class Message, class Decode, class Check>
std::optional<std::string> answer(std::string_view bytes, Decode&& decode, Check&& check) {
    std::optional<Result> result;
    // Size is tested first so that oversized input never reaches the decoder.
    if (bytes.size() > Wire::maxRequestBytes) {
        result = Result::refused("The request was too large.");
    } else {
        std::optional<Message> message;
        try {
            message = decode(bytes);
        } catch (const std::exception&) {
            result = Result::refused("The request could not be read.");
        }
        // Nothing is removed outside the checked removal, which answers for itself: an error that escapes
        // before it is a refusal like any other.
        if (message) {
            try {
                result = check(*message);
            } catch (const std::exception& error) {
                result = Result::refused(error.what());
            }
        }
    }
    if (!result) return std::nullopt;
    // If encoding fails the reply is an empty string, not an absent one. Absence means that a
    // check found nothing to refuse, so callers must test the optional and not the length of its
    // text.
    try {
        return encode(*result);
    } catch (const std::exception&) {
        return std::string();
    }
}

std::optional<std::string> answerApplication(std::string_view request, std::uint32_t caller,
                                             const FileURL& applications, bool removing, std::stop_token stop) {
    return answer<Request>(request, decodeRequest, [&](const Request& decoded) {
        // The home is looked up inside the check, so an exception from it becomes a refusal. 0 is
        // root's user id, and the lambda supplies the default `/proc` that a plain function
        // pointer would lose.
        return checkedApplication(
            decoded, caller, homeOf(caller), applications, 0, [] { return runningExecutablePaths(); }, removing, stop);
    });
}

std::optional<std::string> answerSystem(std::string_view request, std::uint32_t caller, bool removing,
                                        std::stop_token stop) {
    return answer<SystemRequest>(request, decodeSystemRequest, [&](const SystemRequest& decoded) {
        return checkedSystem(
            decoded, caller, homeOf(caller), SystemJunk::library(), 0, [] { return runningExecutablePaths(); },
            SystemJunk::exists, removing, stop);
    });
}

}  // namespace

Result perform(const Request& request, std::uint32_t caller, const FileURL& callerHome, const FileURL& applications,
               std::uint32_t rootOwner, const RunningExecutables& runningExecutables, std::stop_token stop) {
    // The optional holds a value whenever `removing` is true, since every return in checkedRemoval
    // then carries a result. Exceptions from the rules or the process lister leave through here,
    // while handle turns them into a refusal.
    return *checkedApplication(request, caller, callerHome, applications, rootOwner, runningExecutables, true,
                               std::move(stop));
}

Result performSystem(const SystemRequest& request, std::uint32_t caller, const FileURL& callerHome,
                     const FileURL& library, std::uint32_t rootOwner, const RunningExecutables& runningExecutables,
                     const SystemJunk::ProgramExists& programExists, std::stop_token stop) {
    return *checkedSystem(request, caller, callerHome, library, rootOwner, runningExecutables, programExists, true,
                          std::move(stop));
}

std::string handle(std::string_view request, std::uint32_t caller, const FileURL& applications, std::stop_token stop) {
    // A value is present here too: the removal yields a result, and one that cannot be encoded
    // still gives an empty string.
    return *answerApplication(request, caller, applications, true, std::move(stop));
}

std::string handleSystem(std::string_view request, std::uint32_t caller, std::stop_token stop) {
    return *answerSystem(request, caller, true, std::move(stop));
}

// An absent answer holds only for the moment of the check; handle repeats every step before it
// deletes. An unreadable or oversized request also yields a refusal here.
std::optional<std::string> requestRefusal(std::string_view request, std::uint32_t caller, const FileURL& applications) {
    return answerApplication(request, caller, applications, false, {});
}

std::optional<std::string> systemRequestRefusal(std::string_view request, std::uint32_t caller) {
    // The default stop token can never ask for a stop, so this check is not cut short.
    return answerSystem(request, caller, false, {});
}

}  // namespace sorvel::ProtectedUninstall
