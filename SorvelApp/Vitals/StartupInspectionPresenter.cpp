/*
 * Turns an inspection result into the strings the section shows, keeping nothing between calls;
 * dates go through the function the caller passes in.
 */
#include "SorvelApp/Vitals/StartupInspectionPresenter.h"

namespace sorvel::StartupInspectionPresenter {

QString buttonTitle(bool hasSnapshot) { return hasSnapshot ? QStringLiteral("Refresh") : QStringLiteral("Inspect"); }

QString dateLine(const StartupSnapshot& snapshot,
                 const std::function<QString(std::chrono::system_clock::time_point)>& date) {
    return "Inspected " + date(snapshot.date) + " \u00B7 " + QString::number(snapshot.entries.size()) +
           " configuration files";
}

QString entryTitle(const StartupEntry& entry) {
    // A label that is present wins even when it is empty, since the test is for presence and not
    // for content.
    return entry.label ? QString::fromStdString(*entry.label) : QString::fromStdString(entry.displayName());
}

QString entryPlace(const StartupEntry& entry) {
    return QString::fromStdString(entry.folder.title) + " \u00B7 " + QString::fromStdString(entry.displayName());
}

}  // namespace sorvel::StartupInspectionPresenter
