// The violet card that says how an app installed with administrator rights is removed: the helper's state with
// its symbol, title and message.
#pragma once

#include "SorvelApp/Toolkit/Box.h"
#include "SorvelScanner/Applications/SorvelAdminHelper.h"

namespace sorvel {

class SymbolView;
class Text;

class AdministratorCard : public Box {
    Q_OBJECT

public:
    explicit AdministratorCard(QWidget* parent = nullptr);
    void display(const SorvelAdminHelper::Status& status);

    Text* title() const { return title_; }
    Text* message() const { return message_; }
    SymbolView* symbol() const { return symbol_; }

private:
    SymbolView* symbol_ = nullptr;
    Text* title_ = nullptr;
    Text* message_ = nullptr;
};

}  // namespace sorvel
