// The dismissable notice on Home that results may be incomplete without Full Disk Access, with a way to
// the permission's settings; it takes no space unless access is off and the user has not closed it.
#pragma once

#include "SorvelApp/Toolkit/Box.h"
#include "model/FullDiskAccessStatus.h"

#include <string_view>

class QAbstractButton;

namespace sorvel {

class SorvelFullDiskAccess;
class SorvelTelemetry;
class SymbolView;
class Text;
class UserDefaults;

class SorvelFullDiskAccessNotice : public Box {
    Q_OBJECT

public:
    static constexpr std::string_view dismissedKey = "fullDiskAccessNoticeDismissed";

    // Follows the store's status and the defaults' dismissed flag; all three must outlive the notice.
    SorvelFullDiskAccessNotice(SorvelFullDiskAccess& access, UserDefaults& defaults, SorvelTelemetry& telemetry,
                               QWidget* parent = nullptr);

    // Only a refused permission that the user has not dismissed is shown.
    static bool isPresented(FullDiskAccessStatus status, bool dismissed);

    bool dismissed() const;
    Box* row() const { return row_; }
    SymbolView* symbol() const { return symbol_; }
    Text* message() const { return message_; }
    QAbstractButton* allowButton() const { return allow_; }
    QAbstractButton* dismissButton() const { return dismiss_; }

private:
    void refresh();

    SorvelFullDiskAccess& access_;
    UserDefaults& defaults_;
    SorvelTelemetry& telemetry_;
    Box* row_ = nullptr;
    SymbolView* symbol_ = nullptr;
    Text* message_ = nullptr;
    QAbstractButton* allow_ = nullptr;
    QAbstractButton* dismiss_ = nullptr;
};

}  // namespace sorvel
