// The small views the guide's pages are made of: an answer card, the plan list, check-marked lines, a tinted
// note and the permission card. Each is built once and shows new values in place.
#pragma once

#include "SorvelApp/Onboarding/Logic/SorvelOnboardingModel.h"
#include "SorvelApp/Onboarding/Logic/SorvelOnboardingPresenter.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/PlainButton.h"

#include <functional>
#include <optional>
#include <vector>

namespace sorvel {

class SorvelCheckBox;
class SymbolView;
class Text;

class SorvelOnboardingOption : public PlainButton {
    Q_OBJECT
public:
    SorvelOnboardingOption(const QString& title, std::optional<QString> detail, std::string symbol, bool multiple,
                           std::function<void()> action, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

private:
    Box* card_;
    SymbolView* radio_ = nullptr;
    SorvelCheckBox* check_ = nullptr;
    bool multiple_;
    bool selected_ = true;
};

class SorvelOnboardingNote : public Box {
    Q_OBJECT
public:
    explicit SorvelOnboardingNote(QWidget* parent = nullptr);
    // Hidden while there is no note.
    void setNote(const std::optional<SorvelOnboardingNoteText>& note);
    Text* text() const { return text_; }

private:
    SymbolView* symbol_;
    Text* text_;
};

class SorvelOnboardingBullets : public Box {
    Q_OBJECT
public:
    explicit SorvelOnboardingBullets(const std::vector<std::string>& items, QWidget* parent = nullptr);
};

class SorvelOnboardingPlanList : public Box {
    Q_OBJECT
public:
    explicit SorvelOnboardingPlanList(QWidget* parent = nullptr);
    void setRows(const std::vector<SorvelOnboardingPlanRow>& rows);
    int shownRows() const;

private:
    struct Row {
        Box* box;
        SymbolView* symbol;
        Text* need;
        Text* feature;
        Text* detail;
        QWidget* divider;
    };
    std::vector<Row> rows_;
};

// The card of one permission: heading with a chip, headline, optional bullets, free detail and actions.
class SorvelOnboardingPermissionCard : public Box {
    Q_OBJECT
public:
    SorvelOnboardingPermissionCard(std::string symbol, const QString& title, QWidget* chip,
                                   const std::vector<std::string>& bullets, QWidget* detail, QWidget* actions,
                                   QWidget* parent = nullptr);
    void setHeadline(const QString& headline);
    void setBulletsShown(bool shown);

private:
    Text* headline_;
    SorvelOnboardingBullets* bullets_;
};

// Shows one of several widgets built up front (a chip per status).
class SorvelOnboardingOneOf : public Box {
    Q_OBJECT
public:
    explicit SorvelOnboardingOneOf(std::vector<QWidget*> choices, QWidget* parent = nullptr);
    void show(std::size_t index);

private:
    std::vector<QWidget*> choices_;
};

}  // namespace sorvel
