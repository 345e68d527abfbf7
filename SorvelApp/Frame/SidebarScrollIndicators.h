// Keeps the scroll bars of a scroll area off while it manages it (the sidebar scrolls without them),
// turning them off again whenever something shows one, and gives the area its own settings back when
// dismantled.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <optional>

class QAbstractScrollArea;

namespace sorvel {

class SidebarScrollIndicators : public QObject {
    Q_OBJECT

public:
    explicit SidebarScrollIndicators(QObject* parent = nullptr);

    struct Settings {
        Qt::ScrollBarPolicy vertical = Qt::ScrollBarAsNeeded;
        Qt::ScrollBarPolicy horizontal = Qt::ScrollBarAsNeeded;
        bool operator==(const Settings&) const = default;
    };

    // Takes the scroll area over (giving a different one it managed its settings back first).
    void attach(QAbstractScrollArea* scrollArea);
    // Gives the managed area the settings it had at take-over and lets it go.
    void dismantle();

    QAbstractScrollArea* managed() const { return scrollArea_; }
    std::optional<Settings> original() const { return original_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();

    QPointer<QAbstractScrollArea> scrollArea_;
    std::optional<Settings> original_;
    bool applying_ = false;
};

}  // namespace sorvel
