// The application's one confirmation and notice dialog: a 510-point card with a header band, the
// message, an optional list of the items concerned and an action row. It is answered exactly once,
// by a button, Return, Space or Escape as its intent says, and never closes its window itself.
// A dialog may offer a third answer, a secondary button at the start of the action row.
// DialogSheet::present shows one as a sheet of the window the user works in.
#pragma once

#include "SorvelApp/Toolkit/PressableButton.h"
#include "SorvelApp/Toolkit/View.h"

#include <QtCore/QUuid>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

class QVBoxLayout;

namespace sorvel {

class Box;
class ScrollView;
class SorvelButton;
class Text;

// The confirm button's look (SorvelDialogActionStyle): a violet, or for destructive steps red,
// capsule whose colours follow the colour scheme.
class SorvelDialogActionButton : public PressableButton {
    Q_OBJECT

public:
    SorvelDialogActionButton(const QString& title, bool destructive, QWidget* parent = nullptr);
    bool isDestructive() const { return destructive_; }
    QColor fillColor() const;
    QColor labelColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool destructive_;
};

class SorvelDialog : public View {
    Q_OBJECT

public:
    enum class Intent { destructive, neutral, information };
    // How a dialog sheet was answered; its return codes are 0, 1 and 2.
    enum class Answer { cancel, confirm, alternative };

    struct Item {
        QUuid id = QUuid::createUuid();
        QString name = {};
        std::optional<QString> path = std::nullopt;
        bool operator==(const Item&) const = default;
    };

    // What each intent changes.
    struct IntentLook {
        std::string_view symbol;
        QString headerLabel;
        bool showsCancel;
        bool destructiveRole;
        bool returnConfirms;
        bool confirmFocusedFirst;
        bool escapeConfirms;
        QString confirmHint;
    };

    struct Configuration {
        QString title = {};
        std::optional<QString> summary = std::nullopt;
        QString message = {};
        std::vector<Item> items = {};
        QString action = {};
        Intent intent = Intent::neutral;
        QString cancelTitle = QStringLiteral("Cancel");
        bool initiallyExpanded = false;
        std::optional<double> maximumHeight = std::nullopt;
        // The widest the dialog may be: 510 points, narrower only where the window it is a sheet of is (the
        // menu-bar panel).
        std::optional<double> maximumWidth = std::nullopt;
        std::function<void()> confirm = {};
        std::function<void()> cancel = {};
        // The third answer's title; none shows no third button.
        std::optional<QString> alternativeTitle = std::nullopt;
        std::function<void()> alternative = {};
    };

    static constexpr double dialogWidth = 510;
    // What a window leaves a sheet on it: its own width less a margin either side, at least 300 points.
    static double widthWithin(double windowWidth);
    // The sheet that holds the dialog is rounded by this much.
    static constexpr double cornerRadius = 20;

    explicit SorvelDialog(Configuration configuration, QWidget* parent = nullptr);

    static IntentLook look(Intent intent);
    // "Review 2 selected items".
    static QString reviewLabel(std::size_t count);
    // 72 points a row, at most 220.
    static double itemListHeight(std::size_t count);
    // The tallest the dialog may be: the given value, else the main screen's visible height less 80
    // (at least 300), else 820.
    static double maximumHeight(std::optional<double> given, std::optional<double> mainScreenVisibleHeight);
    // None until both parts have been measured.
    static std::optional<double> minimumHeightFor(double contentsHeight, double actionsHeight, double maximum);

    const Configuration& configuration() const { return configuration_; }
    bool isSubmitted() const { return submitted_; }
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    double contentsHeight() const { return contentsHeight_; }
    double actionsHeight() const { return actionsHeight_; }
    double resolvedMaximumHeight() const { return maximumHeight_; }
    double resolvedWidth() const { return width_; }

    SorvelButton* cancelButton() const { return cancelButton_; }
    SorvelDialogActionButton* confirmButton() const { return confirmButton_; }
    SorvelButton* alternativeButton() const { return alternativeButton_; }
    QAbstractButton* disclosureButton() const { return disclosure_; }
    QWidget* itemList() const;
    Box* headerBand() const { return headerBand_; }
    Box* actionRow() const { return actionRow_; }
    Text* titleText() const { return title_; }
    Text* summaryText() const { return summary_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void submit(const std::function<void()>& answer);
    void measure();
    Box* buildHeader();
    Box* buildBody();
    Box* buildActions();

    Configuration configuration_;
    IntentLook look_;
    double maximumHeight_;
    double width_;
    bool expanded_ = false;
    bool submitted_ = false;
    double contentsHeight_ = 0;
    double actionsHeight_ = 0;

    Box* contents_ = nullptr;
    ScrollView* contentsScroll_ = nullptr;
    Box* headerBand_ = nullptr;
    Box* actionRow_ = nullptr;
    Text* title_ = nullptr;
    Text* summary_ = nullptr;
    QAbstractButton* disclosure_ = nullptr;
    QWidget* itemList_ = nullptr;
    SorvelButton* cancelButton_ = nullptr;
    SorvelDialogActionButton* confirmButton_ = nullptr;
    SorvelButton* alternativeButton_ = nullptr;
};

}  // namespace sorvel
