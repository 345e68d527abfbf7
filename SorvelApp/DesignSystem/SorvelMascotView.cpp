#include "SorvelApp/DesignSystem/SorvelMascotView.h"

#include "SorvelApp/DesignSystem/BundleImage.h"
#include "SorvelApp/DesignSystem/SorvelAlphaMovieView.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSymbols.h"
#include "SorvelApp/Toolkit/Accessibility.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QGridLayout>

namespace sorvel {

namespace {

const QString mascotFolder = QStringLiteral("Sorvel/Mascot");

QString resourceName(SorvelMascotPose pose) {
    const std::string_view name = MascotPose::resourceName(pose);
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// The pose's still, or the faint paw print when there is none.
class MascotStill : public View {
public:
    explicit MascotStill(SorvelMascotPose pose) : pose_(pose) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    void setPose(SorvelMascotPose pose) {
        pose_ = pose;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const double side = std::min(width(), height());
        const QRectF square((width() - side) / 2.0, (height() - side) / 2.0, side, side);
        if (const auto image = bundleImage(resourceName(pose_), mascotFolder, std::max(2.0, devicePixelRatioF()))) {
            QSizeF size = image->deviceIndependentSize();
            size.scale(square.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(square.center().x() - size.width() / 2, square.center().y() - size.height() / 2,
                                     size.width(), size.height()),
                              *image);
            return;
        }
        const QRectF inner = square.adjusted(42, 42, -42, -42);
        if (inner.width() <= 0) return;
        painter.setOpacity(0.24);
        painter.drawImage(inner,
                          SorvelSymbols::render("pawprint.fill", inner.width(),
                                                SorvelPalette::violet.resolve(colorScheme()), devicePixelRatioF()));
    }

private:
    SorvelMascotPose pose_;
};

}  // namespace

SorvelMascotView::SorvelMascotView(SorvelMascotPose pose, bool active, bool visible,
                                   std::optional<OneShotCompletion> oneShotCompletion, QWidget* parent)
    : View(parent),
      pose_(pose),
      active_(active),
      visible_(visible),
      oneShotCompletion_(std::move(oneShotCompletion)),
      renderLater_(this, [this] { render(); }) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    Accessibility::setHidden(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* layers = new QGridLayout(this);
    layers->setContentsMargins(0, 0, 0, 0);
    still_ = new MascotStill(pose);
    layers->addWidget(still_, 0, 0);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] { render(); });
    render();
}

bool SorvelMascotView::shouldPlay(bool active, bool visible, bool sceneActive, bool reduceMotion, bool loops,
                                  std::optional<bool> oneShotCompleted) {
    return active && visible && sceneActive && !reduceMotion && (loops || !oneShotCompleted || !*oneShotCompleted);
}

bool SorvelMascotView::shouldPlay() const {
    std::optional<bool> completed;
    if (oneShotCompletion_) completed = oneShotCompletion_->get();
    const bool sceneActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    return shouldPlay(active_, visible_, sceneActive, environment().sorvelReduceMotion, MascotPose::loops(pose_),
                      completed);
}

std::optional<QString> SorvelMascotView::movieURL() const {
    return BundleImage::resourcePath(resourceName(pose_), QStringLiteral("webp"), mascotFolder);
}

bool SorvelMascotView::showsStill() const { return still_->isVisibleTo(this); }

void SorvelMascotView::setPose(SorvelMascotPose pose) {
    if (pose == pose_) return;
    pose_ = pose;
    // A new pose starts from its still until its own movie is ready.
    movieReady_ = false;
    movieFailed_ = false;
    static_cast<MascotStill*>(still_)->setPose(pose);
    render();
}

void SorvelMascotView::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    render();
}

void SorvelMascotView::setShownByOwner(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    render();
}

void SorvelMascotView::environmentChanged() {
    if (still_ != nullptr) render();
    View::environmentChanged();
}

SorvelMascotView::~SorvelMascotView() { lifetime_.end(); }

void SorvelMascotView::render() {
    const bool reduceMotion = environment().sorvelReduceMotion;
    const std::optional<QString> url = movieURL();
    const bool moviePresent = url.has_value() && !reduceMotion && !movieFailed_;

    if (!moviePresent && movie_) {
        delete movie_.data();
        movie_ = nullptr;
    }
    if (moviePresent && !movie_) {
        SorvelAlphaMovieView::Bindings bindings{
            .setReady = lifetime_.guard([this](bool ready) {
                if (movieReady_ == ready) return;
                movieReady_ = ready;
                renderLater_.request();
            }),
            .setFailed = lifetime_.guard([this](bool failed) {
                if (movieFailed_ == failed) return;
                movieFailed_ = failed;
                renderLater_.request();
            }),
            .onOneShotComplete = lifetime_.guard([this] {
                if (!oneShotCompletion_) return;
                oneShotCompletion_->set(true);
                renderLater_.request();
            }),
        };
        movie_ = new SorvelAlphaMovieView(std::move(bindings));
        static_cast<QGridLayout*>(layout())->addWidget(movie_, 0, 0);
        movie_->raise();
    }
    if (movie_) {
        const bool settled = oneShotCompletion_ ? oneShotCompletion_->get() : false;
        movie_->setDrawnOpacity(movieReady_ ? 1.0 : 0.0);
        movie_->configure(*url, shouldPlay(), MascotPose::loops(pose_), settled);
    }
    const bool movieShowing = movieReady_ && !movieFailed_ && !reduceMotion && url.has_value();
    still_->setVisible(!movieShowing);
}

}  // namespace sorvel
