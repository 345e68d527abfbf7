#include "SorvelApp/DesignSystem/SorvelFontWarmup.h"

#include "SorvelApp/DesignSystem/SorvelFont.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QFontMetricsF>

#include <algorithm>
#include <memory>

namespace sorvel::SorvelFontWarmup {

namespace {

constexpr qint64 turnBudgetNanoseconds = 1'000'000;

void warm(const QFont& font) {
    // Measuring shapes the text: loads the font's engine and builds its shaping plan.
    const QFontMetricsF metrics(font);
    (void)metrics.horizontalAdvance(QStringLiteral("Sorvel 0123456789 · GB — “Aa”…"));
    (void)metrics.boundingRect(QStringLiteral("Wy"));
}

void warmSome(QPointer<QObject> owner, std::shared_ptr<std::vector<QFont>> left, std::function<void()> then) {
    if (!owner) return;
    QElapsedTimer turn;
    turn.start();
    while (!left->empty() && turn.nsecsElapsed() < turnBudgetNanoseconds) {
        warm(left->back());
        left->pop_back();
    }
    if (left->empty()) {
        if (then) then();
        return;
    }
    QTimer::singleShot(0, owner,
                       [owner, left, then = std::move(then)]() mutable { warmSome(owner, left, std::move(then)); });
}

}  // namespace

std::vector<QFont> fonts(double scale) {
    std::vector<QFont> made;
    constexpr FontWeight weights[]{FontWeight::regular, FontWeight::medium, FontWeight::semibold, FontWeight::bold};
    // Body sizes scale up to 20 points; headings keep their size.
    for (double size = 11; size <= 20; ++size)
        for (const FontWeight weight : weights) made.push_back(sorvelFont(size, weight, std::nullopt, scale));
    for (const double size : {22.0, 24.0, 25.0, 27.0, 28.0})
        for (const FontWeight weight : {FontWeight::medium, FontWeight::semibold})
            made.push_back(sorvelFont(size, weight, std::nullopt, scale));
    for (double size = 11; size <= 14; ++size)
        for (const FontWeight weight : {FontWeight::regular, FontWeight::medium, FontWeight::semibold})
            made.push_back(sorvelFont(size, weight, FontDesign::monospaced, scale));
    // Taken from the back: the commonest first.
    std::reverse(made.begin(), made.end());
    return made;
}

void start(QObject* owner, double scale, std::function<void()> then) {
    auto left = std::make_shared<std::vector<QFont>>(fonts(scale));
    QPointer<QObject> guarded(owner);
    QTimer::singleShot(0, owner,
                       [guarded, left, then = std::move(then)]() mutable { warmSome(guarded, left, std::move(then)); });
}

}  // namespace sorvel::SorvelFontWarmup
