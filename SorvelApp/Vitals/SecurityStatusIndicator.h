// The indicator at the top of a security card: a dashed ring before a check, a spinner while checking, then a
// check mark, an "!" or a "?" badge by the result's tone.
#pragma once

#include "SorvelApp/Toolkit/View.h"
#include "SorvelApp/Vitals/Logic/SecurityOverviewPresenter.h"

namespace sorvel {

class SorvelSpinner;
class SorvelStepDot;

class SecurityStatusIndicator : public View {
    Q_OBJECT

public:
    enum class Look { ring, spinner, checkMark, attention, uncertain };

    explicit SecurityStatusIndicator(QWidget* parent = nullptr);

    static Look look(const SecurityCheckPhase& phase);
    void setLook(Look look);
    Look currentLook() const { return look_; }

    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_ = Look::ring;
    SorvelSpinner* spinner_;
    SorvelStepDot* dot_;
};

}  // namespace sorvel
