// The fonts the screens set most, matched, loaded and shaped once on idle turns after the window's first paint,
// so that a screen's first showing does not pay for each font's first use.
#pragma once

#include <QtGui/QFont>

#include <functional>
#include <vector>

class QObject;

namespace sorvel::SorvelFontWarmup {

// Body sizes at every weight the screens use, the headings' sizes, and the monospaced design, at `scale`.
std::vector<QFont> fonts(double scale);

// Warms `fonts(scale)` a few at a time, each turn of the event loop at most about a millisecond; stops with
// `owner`. `then` runs on the turn the last font is warmed.
void start(QObject* owner, double scale, std::function<void()> then = {});

}  // namespace sorvel::SorvelFontWarmup
