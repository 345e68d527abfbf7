// The base of every drawn component: a widget that re-renders when the environment it reads changes.
#pragma once

#include "SorvelApp/Toolkit/Environment.h"

#include <QtWidgets/QWidget>

namespace sorvel {

class View : public QWidget {
    Q_OBJECT

public:
    explicit View(QWidget* parent = nullptr);

    EnvironmentValues environment() const { return Environment::of(this); }
    ColorScheme colorScheme() const { return environment().colorScheme; }

protected:
    bool event(QEvent* event) override;
    // Called when something the view may read has changed; the default repaints.
    virtual void environmentChanged();
};

}  // namespace sorvel
