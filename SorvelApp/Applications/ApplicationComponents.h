// The selected app's removable pieces: the "App & associated files" header with its count, the measuring line, and
// one row per component with its box, title, path, note and size. It renders the rows it is given and forwards a
// box's click; the screen's controller owns the selection.
#pragma once

#include "SorvelApp/Applications/Logic/ApplicationDetailPresentation.h"
#include "SorvelApp/Toolkit/View.h"

#include <functional>
#include <string>
#include <vector>

namespace sorvel {

class Box;
class SorvelCheckBoxToggle;
class Text;

class ApplicationComponents : public View {
    Q_OBJECT

public:
    using Toggle = std::function<void(const std::string& path, bool on)>;

    explicit ApplicationComponents(Toggle toggle, QWidget* parent = nullptr);

    // Measuring shows its line (faded in over 0.22 s unless motion is reduced).
    void display(std::vector<ApplicationDetail::ComponentRow> rows, const std::string& count, bool measuring);

    Text* count() const { return count_; }
    QWidget* measuringLine() const { return measuring_; }
    const std::vector<ApplicationDetail::ComponentRow>& rows() const { return rows_; }
    std::vector<SorvelCheckBoxToggle*> boxes() const;

private:
    void rebuild();
    void fadeIn(QWidget* block);

    Toggle toggle_;
    std::vector<ApplicationDetail::ComponentRow> rows_;
    Text* count_ = nullptr;
    QWidget* measuring_ = nullptr;
    Box* list_ = nullptr;
    std::vector<QWidget*> rowViews_;
};

}  // namespace sorvel
