// The small views the relocation sheets share: the lane a token travels along from this computer to the drive,
// the thin capacity meter, the amber inline notice and the marker of an item that failed.
#pragma once

#include "SorvelApp/Toolkit/Box.h"

#include <string>

class QTimer;

namespace sorvel {

class Text;

class RelocationLane : public View {
    Q_OBJECT

public:
    // Where the token stands at a moment: its left edge and opacity, and how far the dashes have marched.
    struct Geometry {
        double tokenX = 0;
        double tokenOpacity = 1;
        double dashOffset = 0;
    };
    static Geometry geometry(double seconds, double width, bool reduceMotion);

    explicit RelocationLane(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(120, 26); }
    QSize minimumSizeHint() const override { return QSize(0, 26); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void environmentChanged() override;

private:
    bool reduceMotion() const;
    QTimer* timer_;
};

class RelocationMeter : public View {
    Q_OBJECT

public:
    explicit RelocationMeter(double fraction, QWidget* parent = nullptr);
    void setFraction(double fraction);
    QSize sizeHint() const override { return QSize(120, 5); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_;
};

class RelocationAmberNotice : public Box {
    Q_OBJECT

public:
    RelocationAmberNotice(const QString& text, std::string icon, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;

private:
    Text* text_;
};

class RelocationProblemDot : public View {
    Q_OBJECT

public:
    explicit RelocationProblemDot(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(22, 22); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace sorvel
