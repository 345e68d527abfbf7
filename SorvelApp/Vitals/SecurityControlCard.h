// One control's card in the security overview: its indicator, an information button, its title and status, in
// the colours of the result's tone; updated in place as the check moves on.
#pragma once

#include "SorvelApp/Toolkit/Box.h"
#include "vitals/SecurityReading.h"

#include <functional>
#include <optional>

namespace sorvel {

class PlainButton;
class SecurityStatusIndicator;
class Text;

class SecurityControlCard : public Box {
    Q_OBJECT

public:
    SecurityControlCard(SecurityControl control, std::function<void()> showInfo, QWidget* parent = nullptr);

    void show(const SecurityCheckPhase& phase, const SecurityReading* reading);

    SecurityControl control() const { return control_; }
    SecurityStatusIndicator* indicator() const { return indicator_; }
    PlainButton* infoButton() const { return info_; }
    Text* status() const { return status_; }
    QWidget* label() const { return label_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    SecurityControl control_;
    SecurityStatusIndicator* indicator_;
    PlainButton* info_;
    Text* status_;
    QWidget* label_;
    std::optional<SecurityCheckPhase> shownPhase_;
};

}  // namespace sorvel
