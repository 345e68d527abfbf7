#include "SorvelApp/Frame/SectionPagePrebuild.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>

#include <chrono>
#include <memory>

namespace sorvel::SectionPagePrebuild {

namespace {

// A page takes a frame or so to build; the pause keeps the turns from running back to back.
constexpr std::chrono::milliseconds pause{30};

void next(QPointer<QObject> owner, std::shared_ptr<std::function<bool()>> buildNext) {
    if (!owner) return;
    QTimer::singleShot(pause, owner, [owner, buildNext] {
        if (!owner) return;
        // A drag or a press in progress: the person is busy with the window.
        if (QGuiApplication::mouseButtons() != Qt::NoButton || (*buildNext)()) next(owner, buildNext);
    });
}

}  // namespace

void start(QObject* owner, std::function<bool()> buildNext) {
    next(QPointer<QObject>(owner), std::make_shared<std::function<bool()>>(std::move(buildNext)));
}

}  // namespace sorvel::SectionPagePrebuild
