#include "SorvelApp/Explore/ExploreInspector.h"
#include "SorvelApp/Toolkit/QtText.h"

#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Explore/ActionTarget.h"
#include "SorvelApp/Explore/ExploreInspectorButton.h"
#include "SorvelApp/Explore/ExploreText.h"
#include "SorvelApp/Session/ScanSession.h"
#include "SorvelApp/Session/ScanNavigation.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelScanner/Cleanup/CleanupEngine.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QVBoxLayout>

namespace sorvel {

namespace {

// A row of "LARGEST INSIDE" with its hairline along the bottom edge.
class ChildRow : public PlainButton {
public:
    using PlainButton::PlainButton;

protected:
    void paintEvent(QPaintEvent* event) override {
        PlainButton::paintEvent(event);
        QPainter painter(this);
        painter.fillRect(QRectF(0, height() - 1, width(), 1),
                         SorvelPalette::line.resolve(Environment::of(this).colorScheme));
    }
};

// The 6 by 6 dot of a child row.
Box* dot(DynamicColor color) {
    Box* dot = (new Box(Box::Axis::vertical, {}, 0))->background(color, Shape::circle());
    dot->setFixedSize(6, 6);
    return dot;
}

}  // namespace

ExploreInspector::ExploreInspector(const ExploreServices& services, std::function<void()> info,
                                   std::function<void()> preview, LargestChildrenLoader& children, QWidget* parent)
    : View(parent), services_(services), info_(std::move(info)), preview_(std::move(preview)), children_(children) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ScanSession& session = services_.session;
    Observe::changes(this, session.store, services_.navigation.sizeMode, session.scanRootID, session.isScanning,
                     session.kinds, [this] { refresh(); });
    Observe::changes(this, services_.cleanup.busy, children_.revision, [this] { rebuild(); });
}

ExploreInspector::~ExploreInspector() = default;

void ExploreInspector::setNodeID(NodeID nodeID) {
    nodeID_ = nodeID;
    refresh();
}

std::vector<NodeID> ExploreInspector::children() const {
    const ScanSession& session = services_.session;
    return children_.children(session.store.get(), nodeID_, services_.navigation.sizeMode.get());
}

InspectorContext ExploreInspector::context() const {
    const ScanSession& session = services_.session;
    InspectorContext context;
    context.sizeMode = services_.navigation.sizeMode.get();
    context.scanRootID = session.scanRootID.get();
    context.isScanning = session.isScanning.get();
    context.cleanupBusy = services_.cleanup.busy.get();
    context.home = services_.cleanup.home();
    context.kindLabel = [&session](std::int32_t kind) { return session.kindLabel(kind); };
    return context;
}

void ExploreInspector::refresh() {
    const ScanSession& session = services_.session;
    children_.request(session.store.get(), nodeID_, services_.navigation.sizeMode.get());
    rebuild();
}

void ExploreInspector::rebuild() {
    const ScanSession& session = services_.session;
    const auto& store = session.store.get();
    if (content_) {
        content_->hide();
        content_->deleteLater();
        content_ = nullptr;
    }
    childRows_.clear();
    infoButton_ = nullptr;
    openButton_ = previewButton_ = deleteButton_ = nullptr;
    if (!store || nodeID_ < 0 || nodeID_ >= store->count()) return;
    facts_ = InspectorFacts::make(*store, nodeID_, context());

    Box* stack = VStack(Qt::AlignLeft, 0, {});
    stack->padding(Edges{20, 16, 6, 16});

    // Header.
    auto* info = new PlainButton(new SymbolView("info.circle", 10, SorvelPalette::inkMuted));
    Accessibility::setLabel(info, QStringLiteral("Get info for selected item"));
    connect(info, &QAbstractButton::clicked, this, [this] {
        if (info_) info_();
    });
    infoButton_ = info;
    stack->add(fillWidth(HStack(
        Qt::AlignVCenter, 8,
        {new Text(QStringLiteral("At a glance"), {.size = 10, .color = SorvelPalette::inkMuted}), Spacer{}, info})));

    // Summary.
    auto* icon = new SymbolView(facts_.iconSymbol, 60, DynamicColor::fixed(0x9D91E6));
    fixedSize(icon, 64, 64);
    auto* name = new Text(qs(facts_.name), {.size = 16,
                                            .weight = FontWeight::medium,
                                            .wraps = true,
                                            .selectable = true,
                                            .alignment = Qt::AlignHCenter | Qt::AlignVCenter});
    name->setObjectName(QStringLiteral("inspectorName"));
    auto* kind =
        new Text(qs(facts_.kind), {.size = 11, .color = SorvelPalette::inkMuted, .alignment = Qt::AlignHCenter});
    auto* size = new Text(qs(facts_.size), {.size = 28,
                                            .weight = FontWeight::medium,
                                            .design = FontDesign::monospaced,
                                            .tracking = -1,
                                            .alignment = Qt::AlignHCenter});
    size->setObjectName(QStringLiteral("inspectorSize"));
    auto* share =
        new Text(qs(facts_.share), {.size = 11, .color = SorvelPalette::inkMuted, .alignment = Qt::AlignHCenter});
    share->setObjectName(QStringLiteral("inspectorShare"));
    Box* summary = VStack(Qt::AlignHCenter, 0, {});
    summary->addSpace(24);
    summary->add(icon);
    summary->addSpace(10);
    summary->add(name);
    summary->addSpace(3);
    summary->add(kind);
    summary->addSpace(14);
    summary->add(size);
    summary->addSpace(2);
    summary->add(share);
    stack->add(fillWidth(summary));

    // Facts.
    Box* factsBox = VStack(Qt::AlignHCenter, 9, {});
    for (const FactRow& row : facts_.facts) {
        auto* label = new Text(qs(row.label), {.size = 11, .color = SorvelPalette::inkMuted});
        auto* value = new Text(qs(row.value), {.size = 11, .alignment = Qt::AlignRight | Qt::AlignVCenter});
        value->setObjectName(QStringLiteral("fact:") + qs(row.label));
        factsBox->add(fillWidth(HStack(Qt::AlignVCenter, 8, {label, Spacer{}, value})));
    }
    stack->addSpace(20);
    stack->add(fillWidth(factsBox));
    stack->addSpace(14);

    // Path.
    auto* path =
        new Text(qs(facts_.path), {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true, .selectable = true});
    path->setObjectName(QStringLiteral("inspectorPath"));
    Box* pathBox = padded(path, Edges::all(8));
    pathBox->background(SorvelPalette::canvas, Shape::rounded(6))->border(SorvelPalette::line, 1);
    stack->add(fillWidth(pathBox));

    // Largest inside.
    const std::vector<NodeID> children = this->children();
    if (!children.empty()) {
        Box* section = VStack(Qt::AlignLeft, 0, {});
        section->add(
            new Text(QStringLiteral("LARGEST INSIDE"),
                     {.size = 10, .weight = FontWeight::medium, .tracking = 1.1, .color = SorvelPalette::inkMuted}));
        section->addSpace(4);
        for (std::size_t i = 0; i < children.size(); ++i) {
            const NodeID child = children[i];
            auto* childName = new Text(qs(store->name(child)), {.size = 11, .truncates = true});
            auto* childSize =
                new Text(qs(ExploreText::bytes(store->aggregatedSize(child, services_.navigation.sizeMode.get()))),
                         {.size = 11, .color = SorvelPalette::inkMuted});
            childSize->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
            Box* face =
                HStack(Qt::AlignVCenter, 6, {dot(SorvelPalette::seriesColor(i)), childName, Spacer{}, childSize});
            face->padding(Edges{7, 0, 7, 0});
            auto* row = new ChildRow(face);
            Accessibility::setLabel(row, qs(store->name(child)));
            connect(row, &QAbstractButton::clicked, this, [this, child] { selectChild(child); });
            childRows_.push_back(row);
            section->add(fillWidth(row));
        }
        stack->addSpace(18);
        stack->add(fillWidth(section));
    }

    // Actions.
    openButton_ = new ExploreInspectorButton(qs(facts_.openTitle), facts_.openSymbol, false);
    previewButton_ = new ExploreInspectorButton(QStringLiteral("Preview"), "eye", false);
    deleteButton_ = new ExploreInspectorButton(QStringLiteral("Delete Permanently…"), "trash", true);
    deleteButton_->setEnabled(!facts_.deleteDisabled);
    deleteButton_->setToolTip(qs(facts_.deleteHelp));
    connect(openButton_, &QAbstractButton::clicked, this, &ExploreInspector::openItem);
    connect(previewButton_, &QAbstractButton::clicked, this, [this] {
        if (preview_) preview_();
    });
    connect(deleteButton_, &QAbstractButton::clicked, this, &ExploreInspector::deleteItem);
    Box* actions =
        VStack(Qt::AlignHCenter, 7,
               {fillWidth(HStack(Qt::AlignVCenter, 7, {openButton_, previewButton_})), fillWidth(deleteButton_)});
    if (facts_.protectionNote) {
        auto* note =
            new Text(qs(*facts_.protectionNote), {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true});
        note->setObjectName(QStringLiteral("protectionNote"));
        actions->add(
            fillWidth(HStack(Qt::AlignTop, 6, {new SymbolView("lock.shield", 11, SorvelPalette::inkMuted), note})));
    }
    stack->addSpacer(0);

    // The facts scroll when the window is short; the actions stay in view below them.
    auto* scroll = new ScrollView(stack);
    actions->padding(Edges{12, 16, 20, 16});
    Box* card = VStack(Qt::AlignLeft, 0, {fillWidth(scroll), fillWidth(actions)});
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    card->background(SorvelPalette::card, Shape::rounded(20));
    content_ = card;
    layout()->addWidget(card);
}

void ExploreInspector::openItem() {
    const auto& store = services_.session.store.get();
    if (!store || nodeID_ < 0 || nodeID_ >= store->count()) return;
    // The answer is not used: a missing item is the file manager's to report.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(store->path(nodeID_))));
}

void ExploreInspector::deleteItem() {
    const auto& store = services_.session.store.get();
    if (!store || nodeID_ < 0 || nodeID_ >= store->count()) return;
    ActionTarget target(services_, nodeID_, store->url(nodeID_));
    target.moveToTrash();
}

void ExploreInspector::selectChild(NodeID child) { services_.navigation.select(child); }

}  // namespace sorvel
