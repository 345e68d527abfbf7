#include "SorvelApp/DesignSystem/SorvelFieldText.h"

#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/Toolkit/Environment.h"

#include <QtWidgets/QWidget>

namespace sorvel::SorvelFieldText {

namespace {

class FieldTextFollower : public QObject {
public:
    FieldTextFollower(QWidget* field, double size) : QObject(field), field_(field), size_(size) {
        field->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == field_ && Environment::isChangeEvent(event)) apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void apply() {
        const QFont font = sorvelFont(size_, std::nullopt, std::nullopt, Environment::of(field_).sorvelTextScale);
        if (field_->font() != font) field_->setFont(font);
    }

    QWidget* field_;
    double size_;
};

}  // namespace

void follow(QWidget* field, double size) { new FieldTextFollower(field, size); }

}  // namespace sorvel::SorvelFieldText
