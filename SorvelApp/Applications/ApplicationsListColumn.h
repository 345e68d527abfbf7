// The left card of the Applications screen: the search field, the count with the sort menu, and the list that
// begins with the leftovers entry and holds one row per visible app (icon, name, last use or identifier, size, the
// bulk check box). It draws the controller's state and forwards clicks and keys to it.
#pragma once

#include "SorvelApp/Toolkit/View.h"
#include "platform/PublishedView.h"

#include <QtCore/QPointer>

#include <map>
#include <string>

class QComboBox;
class QLineEdit;

namespace sorvel {

class ApplicationsController;
class Box;
class PlainButton;
class SorvelCheckBoxToggle;
class SorvelTelemetry;
class Text;
struct InstalledApplication;

class ApplicationsListColumn : public View {
    Q_OBJECT

public:
    // `busy`: the one-operation lock, which disables rows, check boxes and the leftovers entry.
    // `telemetry` hears the searches.
    ApplicationsListColumn(ApplicationsController& controller, PublishedView<bool> busy, SorvelTelemetry& telemetry,
                           QWidget* parent = nullptr);

    QLineEdit* search() const { return search_; }
    QComboBox* sortMenu() const { return sort_; }
    Text* count() const { return count_; }
    PlainButton* leftoversEntry() const { return leftovers_; }
    Text* leftoversSummary() const { return leftoversSummary_; }
    Text* emptyState() const { return empty_; }
    // The row of an app, by its path; null when it is not listed.
    PlainButton* row(const std::string& path) const;
    SorvelCheckBoxToggle* checkBox(const std::string& path) const;
    // Its second line and its size.
    Text* rowDetail(const std::string& path) const;
    Text* rowSize(const std::string& path) const;

    void setLeftoversSummary(const QString& text, bool found);
    void refresh();

private:
    struct Row {
        PlainButton* button = nullptr;
        SorvelCheckBoxToggle* check = nullptr;
        Text* detail = nullptr;
        Text* size = nullptr;
        QWidget* widget = nullptr;
    };
    Row makeRow(const InstalledApplication& app);
    const Row* findRow(const std::string& path) const;

    ApplicationsController& controller_;
    PublishedView<bool> busy_;
    QLineEdit* search_ = nullptr;
    QComboBox* sort_ = nullptr;
    Text* count_ = nullptr;
    PlainButton* leftovers_ = nullptr;
    Text* leftoversSummary_ = nullptr;
    Box* list_ = nullptr;
    Text* empty_ = nullptr;
    QWidget* spinner_ = nullptr;
    QWidget* emptyRow_ = nullptr;
    std::map<std::string, Row> rows_;
    bool drawnEmpty_ = true;
};

}  // namespace sorvel
