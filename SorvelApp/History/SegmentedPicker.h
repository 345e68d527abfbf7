// A segmented picker: a labelled row of text segments, one of them selected, on a soft track.
#pragma once

#include "SorvelApp/Toolkit/PressableButton.h"
#include "SorvelApp/Toolkit/View.h"

#include <QtCore/QStringList>

#include <vector>

namespace sorvel {

// One segment; checked while selected.
class PickerSegment : public PressableButton {
    Q_OBJECT

public:
    explicit PickerSegment(const QString& title, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

class SegmentedPicker : public View {
    Q_OBJECT

public:
    // Each segment is tagged with its own title.
    SegmentedPicker(const QString& label, const QStringList& segments, QWidget* parent = nullptr);

    // The selected tag; it may name no segment, which then selects none.
    QString selected() const { return selected_; }
    void setSelected(const QString& tag);
    const std::vector<PickerSegment*>& segments() const { return segments_; }

signals:
    // The user picked a segment.
    void picked(const QString& tag);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString selected_;
    std::vector<PickerSegment*> segments_;
};

}  // namespace sorvel
