// Holds one widget and remembers its height at each width asked for. A long list's card answers the list's
// layout from memory until something inside it changes, so moving cards or scrolling past them does not measure
// their rows' text again: a scroll view asks for two widths (with and without its indicator), and a layout
// remembers one.
#pragma once

#include <QtCore/QHash>
#include <QtWidgets/QWidget>

namespace sorvel {

class HeightCache : public QWidget {
    Q_OBJECT

public:
    explicit HeightCache(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void forget();

    QWidget* content_;
    mutable QHash<int, int> heights_;
};

}  // namespace sorvel
