// The header bar's appearance menu: a round button showing the current choice, opening a menu of
// "Match System", "Light" and "Dark" that writes the "appearance" setting.
#pragma once

#include "SorvelApp/Toolkit/PressableButton.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QMenu;
class QAction;

namespace sorvel {

class SymbolView;

class AppearanceMenuButton : public PressableButton {
    Q_OBJECT

public:
    struct Choice {
        std::string_view value;
        const char* name;
    };
    // In menu order.
    static const Choice choices[3];

    explicit AppearanceMenuButton(QWidget* parent = nullptr);

    // The stored setting ("system" when absent) read the way the window reads it.
    static std::string_view symbolName(std::string_view stored);
    // "Match System" for "system", "Dark" for "dark", "Light" for anything else.
    static QString choiceName(std::string_view stored);

    void setAppearance(std::string stored);
    const std::string& appearance() const { return appearance_; }
    // Called with the value of the row the user picks.
    std::function<void(std::string_view value)> chosen;

    QMenu* menu() const { return menu_; }
    QAction* action(std::string_view value) const;
    SymbolView* symbol() const { return symbol_; }

    QSize sizeHint() const override { return QSize(32, 32); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showMenu();

    std::string appearance_ = "system";
    SymbolView* symbol_;
    QMenu* menu_;
};

}  // namespace sorvel
