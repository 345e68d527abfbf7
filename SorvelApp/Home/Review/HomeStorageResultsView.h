// The "Beyond temporary files" sheet: the storage a Full scan measured but never cleans, under a filter, with
// the selected row's explanation, "Reveal in Finder" and the owning app's instructions. Nothing here changes a
// file.
#pragma once

#include "SorvelApp/Home/Logic/Review/HomeStorageResults.h"
#include "SorvelApp/Shared/SystemURLOpener.h"
#include "SorvelApp/Toolkit/Box.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;

namespace sorvel {

class HomeStorageResultsView : public Box {
    Q_OBJECT

public:
    struct Actions {
        // `from` is the control the person used: a note that the folder could not be shown is said by it.
        std::function<void(const FileURL& url, QWidget* from)> reveal;
        // Opens the owner's instructions; `answered` gets false when the desktop could not, unless `context` went
        // first.
        std::function<void(const std::string& address, QObject* context, std::function<void(bool opened)> answered)>
            open = openSystemURL;
        std::function<void()> done;
    };

    HomeStorageResultsView(HomeStorageResults list, Actions actions, QWidget* parent = nullptr);

    QLineEdit* filterField() const { return filter_; }
    void select(const std::optional<std::string>& path);
    const std::optional<std::string>& selected() const { return selected_; }
    const std::optional<std::string>& handoffMessage() const { return handoffMessage_; }

    // The storage column: 145 points, wider (up to 240) for the widest kind shown at the text size of the window.
    static int storageColumnWidth(const std::vector<std::string>& kinds, double textScale);

protected:
    void environmentChanged() override;

private:
    // The table for the query, then the detail.
    void rebuild();
    // The detail of the selected row and its hand-off message.
    void showDetail();

    // A row's parts whose look follows whether it is the selected one.
    struct RowParts {
        std::string path;
        Box* face = nullptr;
        class Text* owner = nullptr;
        class Text* name = nullptr;
        class Text* kind = nullptr;
        class Text* size = nullptr;
    };
    static void paint(const RowParts& row, bool chosen);

    HomeStorageResults list_;
    double builtForScale_ = 0;
    Actions actions_;
    std::string query_;
    std::optional<std::string> selected_;
    std::optional<std::string> handoffMessage_;
    QLineEdit* filter_ = nullptr;
    class Text* count_ = nullptr;
    Box* table_ = nullptr;
    QWidget* scroll_ = nullptr;
    Box* detail_ = nullptr;
    std::vector<RowParts> rows_;
};

}  // namespace sorvel
