#include "SorvelApp/DesignSystem/SorvelAlphaMovieView.h"

#include <QtCore/QFileInfo>
#include <QtCore/QMetaObject>
#include <QtGui/QMovie>
#include <QtGui/QPainter>
#include <QtGui/QWindow>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace sorvel {

namespace AlphaMovie {

int settledFrameIndex(const std::vector<int>& frameDurationsMs) {
    if (frameDurationsMs.empty()) return 0;
    const double total = std::accumulate(frameDurationsMs.begin(), frameDurationsMs.end(), 0.0);
    const double time = std::max(0.0, total - 1000.0 / 24.0);
    double start = 0;
    for (std::size_t i = 0; i < frameDurationsMs.size(); ++i) {
        const double end = start + frameDurationsMs[i];
        if (time < end) return static_cast<int>(i);
        start = end;
    }
    return static_cast<int>(frameDurationsMs.size()) - 1;
}

bool diagnosticsEnabled() {
    static const bool enabled = [] {
        const char* value = std::getenv("SORVEL_MASCOT_DIAGNOSTICS");
        return value != nullptr && std::string_view(value) == "1";
    }();
    return enabled;
}

}  // namespace AlphaMovie

namespace {

const char* boolText(bool value) { return value ? "true" : "false"; }

// A single-precision number in its standard decimal form ("1.0", "0.5", "-1.0").
QString floatText(float value) {
    QString text = QString::number(static_cast<double>(value), 'g', 7);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1String("n"))) {
        text += QStringLiteral(".0");
    }
    return text;
}

}  // namespace

// Coordinator

SorvelAlphaMovieCoordinator::SorvelAlphaMovieCoordinator(std::function<void(bool)> setReady,
                                                         std::function<void(bool)> setFailed,
                                                         std::function<void()> onOneShotComplete, QObject* parent)
    : QObject(parent),
      setReady_(std::move(setReady)),
      setFailed_(std::move(setFailed)),
      onOneShotComplete_(std::move(onOneShotComplete)) {}

SorvelAlphaMovieCoordinator::~SorvelAlphaMovieCoordinator() {
    lifetime_.end();
    teardown();
}

void SorvelAlphaMovieCoordinator::attach(SorvelAlphaMovieView* view) {
    view_ = view;
    view->setVisibilityChanged(lifetime_.guard([this] { applyPlayback(); }));
}

void SorvelAlphaMovieCoordinator::update(const QString& url, bool shouldPlay, bool loops, bool settled) {
    shouldPlay_ = shouldPlay;
    loops_ = loops;
    settled_ = settled;
    if (!currentURL_ || *currentURL_ != url || !player_) load(url);
    if (settled_ && !loops_) showLastFrame();
    applyPlayback();
}

void SorvelAlphaMovieCoordinator::load(const QString& url) {
    teardown();
    currentURL_ = url;
    // Only the frame shown stays decoded: kept, a movie's frames would hold 400 KiB each for the whole session.
    auto* movie = new QMovie(url, QByteArray(), this);
    movie->setCacheMode(QMovie::CacheNone);
    player_ = movie;
    if (setReady_) setReady_(false);
    if (setFailed_) setFailed_(false);

    QPointer<QMovie> watched(movie);
    // Each change is handled later on the main thread; one from a replaced player is ignored.
    connect(movie, &QMovie::frameChanged, this, [this, watched](int frame) {
        if (!watched || watched != player_) return;
        if (frame >= 0) {
            if (frameDurations_.size() <= static_cast<std::size_t>(frame)) frameDurations_.resize(frame + 1, 0);
            frameDurations_[frame] = watched->nextFrameDelay();
        }
        if (view_) {
            view_->update();
            displayReady();
        }
    });
    connect(
        movie, &QMovie::finished, this,
        [this, watched] {
            if (watched && watched == player_) itemEnded();
        },
        Qt::QueuedConnection);
    connect(
        movie, &QMovie::error, this,
        [this, watched] {
            if (watched && watched == player_) statusChanged(ItemStatus::failed);
        },
        Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        this,
        [this, watched] {
            if (!watched || watched != player_ || status_ != ItemStatus::unknown) return;
            statusChanged(watched->isValid() ? ItemStatus::readyToPlay : ItemStatus::failed);
        },
        Qt::QueuedConnection);

    if (AlphaMovie::diagnosticsEnabled()) {
        auto* timer = new QTimer(this);
        timer->setInterval(1000);
        connect(timer, &QTimer::timeout, this, [this] { writeDiagnostics(eligible(), SorvelPlaybackCommand::none); });
        timer->start();
        diagnosticsTimer_ = timer;
    }
}

void SorvelAlphaMovieCoordinator::statusChanged(ItemStatus status) {
    if (status_ == ItemStatus::failed) return;
    status_ = status;
    if (status == ItemStatus::failed) {
        if (setReady_) setReady_(false);
        if (setFailed_) setFailed_(true);
        if (player_ && player_->state() == QMovie::Running) player_->setPaused(true);
        return;
    }
    if (setFailed_) setFailed_(false);
    // The first frame, unless playing has already brought one.
    if (player_ && player_->currentFrameNumber() < 0) player_->jumpToFrame(0);
    if (settled_ && !loops_) showLastFrame();
    displayReady();
}

void SorvelAlphaMovieCoordinator::displayReady() {
    if (!view_ || !player_ || status_ == ItemStatus::failed) return;
    if (!player_->currentImage().isNull() && setReady_) setReady_(true);
}

void SorvelAlphaMovieCoordinator::itemEnded() {
    const bool canPlay = eligible();
    perform(playback_.ended(canPlay, loops_));
    if (!loops_ && onOneShotComplete_) onOneShotComplete_();
}

void SorvelAlphaMovieCoordinator::showLastFrame() {
    if (!player_ || status_ != ItemStatus::readyToPlay) return;
    if (player_->state() == QMovie::Running) player_->setPaused(true);
    const int count = player_->frameCount();
    if (count <= 0) return;
    // Every frame's duration, decoding those not yet seen.
    if (frameDurations_.size() < static_cast<std::size_t>(count) ||
        std::find(frameDurations_.begin(), frameDurations_.end(), 0) != frameDurations_.end()) {
        frameDurations_.assign(static_cast<std::size_t>(count), 0);
        for (int i = 0; i < count; ++i) {
            if (!seekTo(i)) break;
            frameDurations_[static_cast<std::size_t>(i)] = player_->nextFrameDelay();
        }
    }
    seekTo(AlphaMovie::settledFrameIndex(frameDurations_));
    if (view_) view_->update();
}

// A frame may draw over the one before it, so frames are decoded in order from the first.
bool SorvelAlphaMovieCoordinator::seekTo(int frame) {
    if (player_->currentFrameNumber() > frame && !player_->jumpToFrame(0)) return false;
    for (int next = std::max(player_->currentFrameNumber() + 1, 0); next <= frame; ++next)
        if (!player_->jumpToFrame(next)) return false;
    return player_->currentFrameNumber() == frame;
}

bool SorvelAlphaMovieCoordinator::eligible() const { return shouldPlay_ && view_ && view_->isActuallyVisible(); }

bool SorvelAlphaMovieCoordinator::isPlaying() const { return player_ && player_->state() == QMovie::Running; }

double SorvelAlphaMovieCoordinator::currentTime() const {
    if (!player_) return 0;
    const int frame = player_->currentFrameNumber();
    double milliseconds = 0;
    for (int i = 0; i < frame && static_cast<std::size_t>(i) < frameDurations_.size(); ++i)
        milliseconds += frameDurations_[i];
    return milliseconds / 1000.0;
}

void SorvelAlphaMovieCoordinator::applyPlayback() {
    const bool canPlay = eligible();
    SorvelPlaybackCommand command = playback_.command(canPlay, loops_);
    // A player that stopped on its own while it may play is started again.
    if (command == SorvelPlaybackCommand::none && canPlay && !settled_ && player_ && !isPlaying() &&
        status_ == ItemStatus::readyToPlay && (loops_ || !playback_.completedOneShot)) {
        command = SorvelPlaybackCommand::play;
    }
    writeDiagnostics(canPlay, command);
    perform(command);
}

void SorvelAlphaMovieCoordinator::perform(SorvelPlaybackCommand command) {
    if (!player_) return;
    switch (command) {
    case SorvelPlaybackCommand::none: break;
    case SorvelPlaybackCommand::pause:
        if (player_->state() == QMovie::Running) player_->setPaused(true);
        break;
    case SorvelPlaybackCommand::restartAndPlay:
        if (player_->state() == QMovie::Running) player_->setPaused(true);
        player_->jumpToFrame(0);
        [[fallthrough]];
    case SorvelPlaybackCommand::play:
        if (player_->state() == QMovie::Paused) {
            player_->setPaused(false);
        } else if (player_->state() == QMovie::NotRunning) {
            player_->start();
        }
        break;
    }
}

void SorvelAlphaMovieCoordinator::teardown() {
    if (diagnosticsTimer_) {
        diagnosticsTimer_->stop();
        diagnosticsTimer_->deleteLater();
    }
    diagnosticsTimer_ = nullptr;
    if (player_) {
        player_->disconnect(this);
        player_->stop();
        player_->deleteLater();
    }
    player_ = nullptr;
    currentURL_.reset();
    playback_ = SorvelPlaybackLifecycle{};
    status_ = ItemStatus::unknown;
    frameDurations_.clear();
}

QString SorvelAlphaMovieCoordinator::diagnosticsLine(bool eligible, SorvelPlaybackCommand command) const {
    const SorvelAlphaMovieView* view = view_.data();
    const QWidget* window = view != nullptr && view->window() != view ? view->window() : nullptr;
    const QWindow* handle = window != nullptr ? window->windowHandle() : nullptr;
    QString pose = QStringLiteral("none");
    if (currentURL_) pose = QFileInfo(*currentURL_).completeBaseName();
    const float rate = player_ ? (isPlaying() ? static_cast<float>(player_->speed()) / 100.0f : 0.0f) : -1.0f;
    const QString time = player_ ? QString::asprintf("%.2f", currentTime()) : QStringLiteral("-");
    const int status = player_ ? static_cast<int>(status_) : -1;
    QStringList fields;
    fields << QStringLiteral("pose=") + pose << QStringLiteral("shouldPlay=") + boolText(shouldPlay_)
           << QStringLiteral("eligible=") + boolText(eligible)
           << QStringLiteral("command=") + QString::fromLatin1(caseName(command).data(), caseName(command).size())
           << QStringLiteral("rate=") + floatText(rate) << QStringLiteral("time=") + time
           << QStringLiteral("itemStatus=") + QString::number(status)
           << QStringLiteral("window=") + boolText(window != nullptr)
           << QStringLiteral("windowVisible=") + boolText(window != nullptr && window->isVisible())
           << QStringLiteral("miniaturized=") + boolText(window != nullptr && window->isMinimized())
           << QStringLiteral("occlusionVisible=") + boolText(handle != nullptr && handle->isExposed())
           << QStringLiteral("hiddenAncestor=") + boolText(view == nullptr || !view->isVisible())
           << QStringLiteral("visibleRectEmpty=") + boolText(view == nullptr || view->visibleRegion().isEmpty())
           << QStringLiteral("isActuallyVisible=") + boolText(view != nullptr && view->isActuallyVisible());
    return QStringLiteral("SORVEL-MASCOT ") + fields.join(QLatin1Char(' '));
}

void SorvelAlphaMovieCoordinator::writeDiagnostics(bool eligible, SorvelPlaybackCommand command) const {
    if (!AlphaMovie::diagnosticsEnabled()) return;
    const QByteArray line = (diagnosticsLine(eligible, command) + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
}

// The view

SorvelAlphaMovieView::SorvelAlphaMovieView(Bindings bindings, QWidget* parent)
    : QWidget(parent),
      coordinator_(new SorvelAlphaMovieCoordinator(std::move(bindings.setReady), std::move(bindings.setFailed),
                                                   std::move(bindings.onOneShotComplete), this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    coordinator_->attach(this);
}

SorvelAlphaMovieView::~SorvelAlphaMovieView() {
    visibilityChanged_ = nullptr;
    for (const auto& connection : clipConnections_) disconnect(connection);
    if (observedWindow_) observedWindow_->removeEventFilter(this);
    if (observedHandle_) observedHandle_->removeEventFilter(this);
    coordinator_->teardown();
}

void SorvelAlphaMovieView::configure(const QString& url, bool shouldPlay, bool loops, bool settled) {
    coordinator_->attach(this);
    coordinator_->update(url, shouldPlay, loops, settled);
}

void SorvelAlphaMovieView::setDrawnOpacity(double opacity) {
    if (opacity_ == opacity) return;
    opacity_ = opacity;
    QWidget::update();
}

QImage SorvelAlphaMovieView::currentFrame() const {
    QMovie* player = coordinator_->player();
    return player != nullptr ? player->currentImage() : QImage();
}

bool SorvelAlphaMovieView::isActuallyVisible() const {
    const QWidget* win = window();
    if (win == this) return false;
    if (!win->isVisible() || win->isMinimized() || !isVisible()) return false;
    const QWindow* handle = win->windowHandle();
    if (handle != nullptr && handle->isExposed()) {
        observedVisibleOcclusion_ = true;
    } else if (observedVisibleOcclusion_) {
        // Until the window has once been on screen, not being exposed says nothing.
        return false;
    }
    return !visibleRegion().isEmpty();
}

void SorvelAlphaMovieView::notifyVisibility() {
    if (visibilityChanged_) visibilityChanged_();
}

void SorvelAlphaMovieView::observeClipView() {
    QAbstractScrollArea* enclosing = nullptr;
    for (QWidget* ancestor = parentWidget(); ancestor != nullptr; ancestor = ancestor->parentWidget()) {
        if (auto* scroll = qobject_cast<QAbstractScrollArea*>(ancestor)) {
            enclosing = scroll;
            break;
        }
    }
    if (enclosing == clipView_ && !clipConnections_.empty()) return;
    for (const auto& connection : clipConnections_) disconnect(connection);
    clipConnections_.clear();
    clipView_ = enclosing;
    if (!clipView_) return;
    clipConnections_.push_back(
        connect(clipView_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { notifyVisibility(); }));
    clipConnections_.push_back(
        connect(clipView_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { notifyVisibility(); }));
}

void SorvelAlphaMovieView::observeWindow() {
    QWidget* win = window() != this ? window() : nullptr;
    QWindow* handle = win != nullptr ? win->windowHandle() : nullptr;
    if (win == observedWindow_ && handle == observedHandle_) return;
    if (observedWindow_) observedWindow_->removeEventFilter(this);
    if (observedHandle_) observedHandle_->removeEventFilter(this);
    observedWindow_ = win;
    observedHandle_ = handle;
    if (win != nullptr) win->installEventFilter(this);
    if (handle != nullptr) handle->installEventFilter(this);
}

bool SorvelAlphaMovieView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::ParentChange:
        observeClipView();
        observeWindow();
        notifyVisibility();
        break;
    case QEvent::Show:
    case QEvent::Hide:
        // An ancestor may have moved into a scroll view or another window meanwhile.
        observeClipView();
        observeWindow();
        notifyVisibility();
        break;
    case QEvent::Resize:
    case QEvent::Move: notifyVisibility(); break;
    default: break;
    }
    return handled;
}

bool SorvelAlphaMovieView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == observedWindow_ || watched == observedHandle_) {
        switch (event->type()) {
        case QEvent::WindowStateChange:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Expose:
            if (event->type() == QEvent::Show) observeWindow();
            // After the window has handled the change.
            QMetaObject::invokeMethod(
                this, [this] { notifyVisibility(); }, Qt::QueuedConnection);
            break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SorvelAlphaMovieView::paintEvent(QPaintEvent*) {
    if (opacity_ <= 0) return;
    const QImage frame = currentFrame();
    if (frame.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(opacity_);
    QSizeF size = frame.size();
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    painter.drawImage(
        QRectF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0, size.width(), size.height()), frame);
}

}  // namespace sorvel
