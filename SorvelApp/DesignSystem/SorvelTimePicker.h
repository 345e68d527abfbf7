// The design system's time field: the hour and minute (and the day period where the user's clock has one) in the
// user's time format, on the picker's rounded box with a small stepper. A click or Left/Right picks a part;
// Up/Down and the stepper step it, digits type it, "a"/"p" choose the period. Every change the user makes is
// reported at once; a time set by the program is not.
#pragma once

#include <QtCore/QLocale>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <optional>
#include <vector>

namespace sorvel {

// How one locale writes an hour and minute: a 12- or 24-hour clock, padded hours or not, the separator, and
// whether the period comes before the time.
struct TimeFieldFormat {
    bool twelveHour = false;
    bool padHour = true;
    QString separator = QStringLiteral(":");
    bool periodFirst = false;
    QString am = QStringLiteral("AM");
    QString pm = QStringLiteral("PM");

    static TimeFieldFormat of(const QLocale& locale);

    QString hourText(int hour) const;
    QString minuteText(int minute) const;
    QString periodText(int hour) const;
    QString text(int hour, int minute) const;
};

class SorvelTimePicker : public QWidget {
    Q_OBJECT

public:
    enum class Part { hour, minute, period };

    explicit SorvelTimePicker(const QLocale& locale = QLocale::system(), QWidget* parent = nullptr);

    int hour() const { return hour_; }
    int minute() const { return minute_; }
    void setTime(int hour, int minute);
    QString text() const { return format_.text(hour_, minute_); }
    Part selectedPart() const { return part_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void timeChosen(int hour, int minute);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Piece {
        std::optional<Part> part;
        QString text;
        QRectF bounds;
    };
    std::vector<Piece> pieces() const;
    std::vector<Part> parts() const;
    void select(Part part);
    void moveSelection(int by);
    void step(int by);
    void type(int digit);
    void choose(int hour, int minute);
    QRectF stepperBounds() const;

    TimeFieldFormat format_;
    int hour_ = 10;
    int minute_ = 0;
    Part part_ = Part::hour;
    // The digits typed into the selected part so far.
    std::optional<int> typed_;
};

}  // namespace sorvel
