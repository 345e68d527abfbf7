#include "SorvelApp/DesignSystem/SorvelFieldText.h"

#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/Toolkit/Environment.h"

#include <QtWidgets/QWidget>

#include <utility>

namespace sorvel::SorvelFieldText {

namespace {

class FieldTextFollower : public QObject {
public:
    FieldTextFollower(QWidget* field, double size, std::function<void()> fitted)
        : QObject(field), field_(field), size_(size), fitted_(std::move(fitted)) {
        field->installEventFilter(this);
        // What is measured from the font is fitted once even when the field already had it.
        apply(true);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == field_ && Environment::isChangeEvent(event)) apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void apply(bool fitAnyway = false) {
        const QFont font = sorvelFont(size_, std::nullopt, std::nullopt, Environment::of(field_).sorvelTextScale);
        const bool changed = field_->font() != font;
        if (changed) field_->setFont(font);
        if ((changed || fitAnyway) && fitted_) fitted_();
    }

    QWidget* field_;
    double size_;
    std::function<void()> fitted_;
};

}  // namespace

void follow(QWidget* field, double size, std::function<void()> fitted) {
    new FieldTextFollower(field, size, std::move(fitted));
}

}  // namespace sorvel::SorvelFieldText
