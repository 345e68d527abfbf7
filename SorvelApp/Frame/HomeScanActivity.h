// The Home scan controller as the frame sees it: whether a Home scan runs, how the last one ended, how
// many locations it found, and starting a scan of every category. The Home scan controller implements it.
#pragma once

#include "SorvelApp/Frame/HomeScanReport.h"

#include <QtCore/QObject>

#include <cstdint>
#include <optional>

namespace sorvel {

class HomeScanActivity : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool scanning() const = 0;
    // Valid when scanning turns false.
    virtual HomeScanTerminalState terminalState() const = 0;
    // The candidates of the last result; none without a result.
    virtual std::optional<std::int64_t> resultCandidateCount() const = 0;
    // A Home scan of every category.
    virtual void startScan() = 0;

signals:
    // Every change of scanning.
    void scanningChanged();
};

}  // namespace sorvel
