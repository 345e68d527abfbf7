// The panel's memory section: memory in use with its pressure chip, a row for each of the apps holding the most
// memory (icon, name, bar, size and "Quit"), the note under them and the outcome of the last quit request. The
// rows are made once and reused as the list changes.
#pragma once

#include "SorvelApp/MenuBar/Logic/SorvelStorageMonitor.h"
#include "SorvelApp/Toolkit/Box.h"

#include <functional>
#include <vector>

class QLabel;

namespace sorvel {

class MenuBarButton;
class SorvelProgressBar;
class SorvelStatusChip;
class Text;

class MenuBarMemorySection : public Box {
    Q_OBJECT

public:
    struct Row {
        Box* box;
        QLabel* icon;
        Text* name;
        SorvelProgressBar* bar;
        Text* size;
        MenuBarButton* quit;
        std::optional<SorvelMenuBarProcess> process;
    };

    explicit MenuBarMemorySection(QWidget* parent = nullptr);

    // `quittable` tells whether a row's app may be asked to quit now.
    void show(const std::optional<MemoryReading>& memory, bool raised, const std::vector<SorvelMenuBarProcess>& apps,
              const std::function<bool(const SorvelMenuBarProcess&)>& quittable,
              const std::optional<QString>& quitMessage, double textScale);

    // A row's "Quit" was pressed.
    std::function<void(const SorvelMenuBarProcess&)> quitPressed;

    const std::vector<Row>& rows() const { return rows_; }
    Text* figures() const { return figures_; }
    Text* note() const { return note_; }
    Text* message() const { return message_; }
    SorvelStatusChip* chip() const { return chip_; }

private:
    Row& row(std::size_t index);

    Text* figures_;
    SorvelStatusChip* chip_;
    Box* list_;
    std::vector<Row> rows_;
    Text* note_;
    Text* message_;
    std::map<std::string, QPixmap> icons_;
};

}  // namespace sorvel
