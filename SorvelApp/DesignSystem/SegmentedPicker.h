// A segmented picker: a labelled row of segments (a title, optionally with a symbol), one of them
// selected, on a soft track. The label names the picker for accessibility and is not drawn.
#pragma once

#include "SorvelApp/Toolkit/PressableButton.h"
#include "SorvelApp/Toolkit/View.h"

#include <QtCore/QStringList>

#include <optional>

#include <string>
#include <vector>

namespace sorvel {

// One segment; checked while selected. Its symbol is drawn at paint time, so it follows the colour scheme.
class PickerSegment : public PressableButton {
    Q_OBJECT

public:
    explicit PickerSegment(const QString& title, std::string symbol = {}, QWidget* parent = nullptr);
    // The title as shown; the button text escapes ampersands so that none becomes a mnemonic.
    const QString& title() const { return title_; }
    const std::string& symbol() const { return symbol_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The width at which the title shows whole, without the hint's slack.
    int wholeTitleWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    std::string symbol_;
};

class SegmentedPicker : public View {
    Q_OBJECT

public:
    struct Segment {
        QString title;
        std::string symbol = {};
    };

    // Each segment is tagged with its own title.
    SegmentedPicker(const QString& label, const QStringList& segments, QWidget* parent = nullptr);
    SegmentedPicker(const QString& label, const std::vector<Segment>& segments, QWidget* parent = nullptr);

    // The selected tag; it may name no segment, which then selects none.
    QString selected() const { return selected_; }
    void setSelected(const QString& tag);
    const std::vector<PickerSegment*>& segments() const { return segments_; }
    // Sets the picker that wide, or wider while its segments need more to show their titles whole at the text
    // size of the window.
    void setPreferredWidth(int width);

signals:
    // The user picked a segment.
    void picked(const QString& tag);

protected:
    void paintEvent(QPaintEvent* event) override;
    void environmentChanged() override;

private:
    void applyPreferredWidth();

    std::optional<int> preferredWidth_;
    QString selected_;
    std::vector<PickerSegment*> segments_;
};

}  // namespace sorvel
