// The cleanup engine's runs as the shell shows them: progress, stopping, and the outcome of the last
// run. Whether the engine is busy, and the label of an operation that is not a cleanup, come from the
// one-operation lock. The cleanup engine implements it.
#pragma once

#include "SorvelApp/Frame/CleanupFeedbackScope.h"

#include <QtCore/QObject>

#include <optional>

namespace sorvel {

class CleanupActivity : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // A cleanup run reports progress.
    virtual bool hasProgress() const = 0;
    virtual bool cancellationRequested() const = 0;
    // A run with progress is active and no stop has been requested.
    virtual bool canCancel() const = 0;
    // Stops the running cleanup before its next item.
    virtual void cancel() = 0;
    // The last finished run, counted; a new identifier per run.
    virtual std::optional<CleanupOutcomeCounts> lastOutcome() const = 0;

signals:
    // Every value published for the progress, repeated and absent values included.
    void progressPublished();
    // The identifier of the last outcome changed.
    void lastOutcomeChanged();
    // The cancellation flags changed.
    void cancellationChanged();
};

}  // namespace sorvel
