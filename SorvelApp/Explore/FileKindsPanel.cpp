#include "SorvelApp/Explore/FileKindsPanel.h"
#include "SorvelApp/Toolkit/QtText.h"

#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Explore/FileKindsList.h"
#include "SorvelApp/Explore/KindLegend.h"
#include "SorvelApp/Session/ScanSession.h"
#include "SorvelApp/Session/ScanNavigation.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/DesignSystem/Text.h"

#include <QtGui/QPainter>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLayout>

namespace sorvel {

namespace {

QColor qcolor(ColorRGB8 color) { return QColor(color.red, color.green, color.blue); }

class Circle : public QWidget {
public:
    Circle(QColor color, int side) : color_(color) { setFixedSize(side, side); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(rect());
    }

private:
    QColor color_;
};

// The colour well: a rounded swatch that opens the colour picker (no opacity).
class ColorWell : public QAbstractButton {
public:
    ColorWell(QColor color, std::function<void(QColor)> picked) : color_(color), picked_(std::move(picked)) {
        setFixedSize(28, 20);
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [this] {
            const QColor chosen = QColorDialog::getColor(color_, window());
            if (chosen.isValid() && chosen != color_) picked_(chosen);
        });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0, 0, 0, 40), 1));
        painter.setBrush(color_);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }

private:
    QColor color_;
    std::function<void(QColor)> picked_;
};

void markSelected(QWidget* row, bool selected) {
    // The selected trait for assistive technologies.
    row->setProperty("accessibleSelected", selected);
    Accessibility::setHint(row, QStringLiteral("Highlights these files in the treemap"));
    if (auto* button = qobject_cast<QAbstractButton*>(row)) {
        button->setCheckable(true);
        button->setChecked(selected);
    }
}

}  // namespace

FileKindsPanel::FileKindsPanel(const ExploreServices& services, QWidget* parent) : View(parent), services_(services) {
    auto* title = new Text(QStringLiteral("File kinds"), {.size = 13, .weight = FontWeight::semibold});
    Accessibility::setHeader(title);
    auto* showAll = new SorvelLinkButton(QStringLiteral("Show all"));
    connect(showAll, &QAbstractButton::clicked, this,
            [this] { services_.navigation.highlightedKinds.set(std::set<std::int32_t>{}); });
    showAll_ = showAll;
    Box* header = HStack(Qt::AlignVCenter, 8, {title, Spacer{}, showAll});
    header->padding(Edges::symmetric(12, 10));
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    body_ = VStack(Qt::AlignLeft, 0, {});
    Box* panel = VStack(Qt::AlignLeft, 0, {fillWidth(header), fillWidth(divider), fillWidth(body_)});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    Observe::changes(this, services_.session.kinds, services_.navigation.highlightedKinds, services_.session.kindColors,
                     [this] { rebuild(); });
    rebuild();
}

void FileKindsPanel::pickColor(std::int32_t kindID, const QColor& color) {
    const QColor srgb = color.toRgb();
    swatches_[kindID] = srgb;
    services_.session.setColor(FileKindsList::colorBytes(srgb.redF(), srgb.greenF(), srgb.blueF()), kindID);
}

void FileKindsPanel::rebuild() {
    const ScanSession& session = services_.session;
    const auto& kinds = session.kinds.get();
    const auto& highlighted = services_.navigation.highlightedKinds.get();
    showAll_->setVisible(!highlighted.empty());
    while (QLayoutItem* item = body_->stackLayout()->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    categoryRows_.clear();
    kindRows_.clear();
    emptyText_ = nullptr;

    if (kinds.empty()) {
        swatches_.clear();
        emptyText_ = new Text(QStringLiteral("Scan a folder to see its file kinds."),
                              {.size = 12, .color = SorvelPalette::inkMuted, .alignment = Qt::AlignCenter});
        Box* empty = VStack(Qt::AlignHCenter, 0, {Spacer{}, emptyText_, Spacer{}});
        empty->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        body_->add(empty);
        return;
    }

    const std::int64_t total = FileKindsList::total(kinds);
    Box* list = VStack(Qt::AlignLeft, 4, {});
    list->padding(Edges::symmetric(12, 8));
    list->add(new Text(QStringLiteral("By category"),
                       {.size = 11, .weight = FontWeight::semibold, .color = SorvelPalette::inkMuted}));
    for (const auto& entry : KindLegend::entries(kinds)) {
        const bool on = FileKindsList::isHighlighted(entry.category, kinds, highlighted);
        auto* name = new Text(qs(title(entry.category)),
                              {.size = 12, .weight = on ? FontWeight::semibold : FontWeight::regular});
        auto* figures = new Text(QString::fromStdString(FileKindsList::categoryFigures(entry, total)),
                                 {.size = 11, .design = FontDesign::monospaced, .color = SorvelPalette::inkMuted});
        auto* row = new PlainButton(
            HStack(Qt::AlignVCenter, 10, {new Circle(qcolor(color(entry.category)), 12), name, Spacer{}, figures}));
        Accessibility::setLabel(row, qs(title(entry.category)));
        markSelected(row, on);
        const KindCategory category = entry.category;
        connect(row, &QAbstractButton::clicked, this,
                [this, category] { services_.navigation.toggleHighlight(category, services_.session.kinds.get()); });
        categoryRows_.push_back(row);
        list->add(fillWidth(row));
    }

    list->addSpace(8);
    list->add(new Text(QStringLiteral("By kind"),
                       {.size = 11, .weight = FontWeight::semibold, .color = SorvelPalette::inkMuted}));
    std::map<std::int32_t, QColor> kept;
    for (const FileKind& kind : FileKindsList::listedKinds(kinds)) {
        const bool on = FileKindsList::isHighlighted(kind, highlighted);
        const auto known = swatches_.find(kind.id);
        const QColor swatch = known != swatches_.end() ? known->second : qcolor(kind.color);
        kept[kind.id] = swatch;
        const std::int32_t id = kind.id;
        auto* well = new ColorWell(swatch, [this, id](QColor picked) { pickColor(id, picked); });
        Accessibility::setLabel(well, QStringLiteral("Color for ") + QString::fromStdString(kind.name));
        auto* name =
            new Text(QString::fromStdString(kind.name),
                     {.size = 12, .weight = on ? FontWeight::semibold : FontWeight::regular, .truncates = true});
        auto* figures = new Text(QString::fromStdString(FileKindsList::kindFigures(kind, total)),
                                 {.size = 11, .color = SorvelPalette::inkMuted});
        auto* button = new PlainButton(VStack(Qt::AlignLeft, 2, {name, figures}));
        Accessibility::setLabel(button, QString::fromStdString(kind.name));
        markSelected(button, on);
        if (on) {
            QColor accent = SorvelPalette::violet.resolve(colorScheme());
            accent.setAlphaF(0.15);
            button->setHighlightColor(accent);
        }
        connect(button, &QAbstractButton::clicked, this, [this, id] { services_.navigation.toggleHighlight(id); });
        kindRows_.push_back(button);
        Box* row = HStack(Qt::AlignVCenter, 12, {well, fillWidth(button)});
        row->padding(Edges{2, 0, 2, 0});
        list->add(fillWidth(row));
    }
    swatches_ = std::move(kept);
    list->addSpacer(0);
    body_->add(fillWidth(new ScrollView(list)));
}

}  // namespace sorvel
