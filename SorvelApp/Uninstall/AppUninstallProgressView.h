// The one line of a running uninstall: a small spinner, the cleanup engine's status and "Cancel uninstall", which
// becomes "Stopping…" once cancelling was asked for. It follows the engine; a bulk uninstall hands it the batch's
// cancel and its cancelled flag.
#pragma once

#include "SorvelApp/Toolkit/View.h"

#include <functional>

namespace sorvel {

class CleanupEngine;
class SorvelButton;
class Text;

class AppUninstallProgressView : public View {
    Q_OBJECT

public:
    // What the button's `cancel` stops: the engine's run (offered only while the engine can cancel) or a batch's.
    enum class Cancels { engine, batch };
    AppUninstallProgressView(CleanupEngine& cleanup, Cancels cancels, std::function<void()> cancel,
                             QWidget* parent = nullptr);

    void setCancellationRequested(bool requested);

    Text* status() const { return status_; }
    SorvelButton* cancelButton() const { return cancel_; }
    Text* stopping() const { return stopping_; }

private:
    void refresh();

    CleanupEngine& cleanup_;
    Cancels cancels_;
    std::function<void()> cancelAction_;
    bool cancellationRequested_ = false;
    Text* status_ = nullptr;
    SorvelButton* cancel_ = nullptr;
    Text* stopping_ = nullptr;
};

}  // namespace sorvel
