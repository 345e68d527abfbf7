/*
 * Shows the facts, path and largest children of one node, with buttons that act on it. The widgets
 * are built once; after that fill() only changes their texts, visibility and state. A new node or
 * a change in the session goes through refresh(), which asks the children loader for an answer and
 * fills the card with what is at hand. When the loader's revision changes, the card is filled
 * again. Without a store, or with a node outside it, the card is hidden.
 */
#include "SorvelApp/Explore/ExploreInspector.h"
#include "SorvelApp/Shared/DesktopOpening.h"
#include "SorvelApp/Toolkit/QtText.h"

#include "SorvelApp/DesignSystem/SorvelDivider.h"
#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Explore/ActionTarget.h"
#include "SorvelApp/Explore/ExploreInspectorButton.h"
#include "SorvelApp/Explore/Logic/ExploreText.h"
#include "SorvelApp/Session/Logic/ScanSession.h"
#include "SorvelApp/Session/Logic/ScanNavigation.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/Toolkit/StackingRow.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelScanner/Cleanup/CleanupEngine.h"

#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

namespace sorvel {

namespace {

// A row of "LARGEST INSIDE" with its hairline along the bottom edge.
class ChildRow : public PlainButton {
public:
    using PlainButton::PlainButton;

protected:
    // The hairline is painted after the button so that the button's own drawing cannot cover it.
    // Its colour is resolved at each paint and so follows the current colour scheme.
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

// Sets a text only when it differs, so an unchanged row is not laid out again.
void setText(Text* text, const QString& value) {
    if (text->text() != value) text->setText(value);
}

}  // namespace

// The order counts: build() creates the widgets that fill() writes to, so it must run before the
// observers and the first fill. The children loader is borrowed and has to outlive this view.
ExploreInspector::ExploreInspector(const ExploreServices& services, std::function<void()> info,
                                   std::function<void()> preview, LargestChildrenLoader& children, QWidget* parent)
    : View(parent), services_(services), info_(std::move(info)), preview_(std::move(preview)), children_(children) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
    ScanSession& session = services_.session;
    // Each of these can change which children are the largest or how the node is described, so
    // they go through refresh() and ask the loader again.
    Observe::changes(this, session.store, services_.navigation.sizeMode, session.scanRootID, session.isScanning,
                     session.kinds, [this] { refresh(); });
    // These change only what is displayed. A new revision means the loader has something new to
    // show; calling refresh() here would answer each result with another request.
    Observe::changes(this, services_.cleanup.busy, children_.revision, [this] { fill(); });
    fill();
}

ExploreInspector::~ExploreInspector() = default;

// The ID is stored unchecked; fill() decides whether it fits the current store. Setting the same
// ID again still refreshes.
void ExploreInspector::setNodeID(NodeID nodeID) {
    nodeID_ = nodeID;
    refresh();
}

// Passes the same store, node and size mode as refresh() does, so the list belongs to what the
// card shows now. It starts no request itself.
std::vector<NodeID> ExploreInspector::children() const {
    const ScanSession& session = services_.session;
    return children_.children(session.store.get(), nodeID_, services_.navigation.sizeMode.get());
}

// Copies the current values for a single fill, except kindLabel, which keeps a reference to the
// session. The context must not outlive the session.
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

void ExploreInspector::build() {
    Box* stack = VStack(Qt::AlignLeft, 0, {});
    stack->padding(Edges{20, 16, 6, 16});

    // Header.
    auto* info = new PlainButton(new SymbolView("info.circle", 10, SorvelPalette::inkMuted));
    Accessibility::setLabel(info, QStringLiteral("Get info for selected item"));
    // The callback may be empty, in which case a click does nothing.
    connect(info, &QAbstractButton::clicked, this, [this] {
        if (info_) info_();
    });
    infoButton_ = info;
    stack->add(fillWidth(HStack(
        Qt::AlignVCenter, 8,
        {new Text(QStringLiteral("At a glance"), {.size = 10, .color = SorvelPalette::inkMuted}), Spacer{}, info})));

    // Summary.
    icon_ = new SymbolView("doc.fill", 60, DynamicColor::fixed(0x9D91E6));
    fixedSize(icon_, 64, 64);
    name_ = new Text({}, {.size = 16,
                          .weight = FontWeight::medium,
                          .wraps = true,
                          .selectable = true,
                          .alignment = Qt::AlignHCenter | Qt::AlignVCenter});
    name_->setObjectName(QStringLiteral("inspectorName"));
    kind_ = new Text({}, {.size = 11, .color = SorvelPalette::inkMuted, .alignment = Qt::AlignHCenter});
    size_ = new Text({}, {.size = 28,
                          .weight = FontWeight::medium,
                          .design = FontDesign::monospaced,
                          .tracking = -1,
                          .alignment = Qt::AlignHCenter});
    size_->setObjectName(QStringLiteral("inspectorSize"));
    share_ = new Text({}, {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true, .alignment = Qt::AlignHCenter});
    share_->setObjectName(QStringLiteral("inspectorShare"));
    Box* summary = VStack(Qt::AlignHCenter, 0, {});
    summary->addSpace(24);
    summary->add(icon_);
    summary->addSpace(10);
    summary->add(name_);
    summary->addSpace(3);
    summary->add(kind_);
    summary->addSpace(14);
    summary->add(size_);
    summary->addSpace(2);
    summary->add(share_);
    stack->add(fillWidth(summary));

    // Facts: rows are added as a node needs them and hidden when it needs fewer.
    factsBox_ = VStack(Qt::AlignHCenter, 9, {});
    stack->addSpace(20);
    stack->add(fillWidth(factsBox_));
    stack->addSpace(14);

    // Path.
    path_ = new Text({}, {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true, .selectable = true});
    path_->setObjectName(QStringLiteral("inspectorPath"));
    Box* pathBox = padded(path_, Edges::all(8));
    pathBox->background(SorvelPalette::canvas, Shape::rounded(6))->border(SorvelPalette::line, 1);
    stack->add(fillWidth(pathBox));

    // Largest inside: one row per child that can be shown, hidden while unused.
    Box* section = VStack(Qt::AlignLeft, 0, {});
    section->addSpace(18);
    section->add(
        new Text(QStringLiteral("LARGEST INSIDE"),
                 {.size = 10, .weight = FontWeight::medium, .tracking = 1.1, .color = SorvelPalette::inkMuted}));
    section->addSpace(4);
    // The rows are made up front for the largest number of children that can be shown, so fill()
    // never has to add or connect one.
    for (std::size_t i = 0; i < InspectorFacts::largestChildrenLimit; ++i) {
        auto* childName = new Text({}, {.size = 11, .truncates = true});
        auto* childSize = new Text({}, {.size = 11, .color = SorvelPalette::inkMuted});
        // The size keeps its full width, so a long name is truncated rather than the number.
        childSize->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        // The dot's colour comes from the row's position, not from the child: the first row has
        // the first series colour whichever node it shows.
        Box* face = HStack(Qt::AlignVCenter, 6, {dot(SorvelPalette::seriesColor(i)), childName, Spacer{}, childSize});
        face->padding(Edges{7, 0, 7, 0});
        auto* row = new ChildRow(face);
        // The row remembers its position and looks up the node at the time of the click, so it can
        // be reused for another child without reconnecting. The bounds check covers a list that is
        // now shorter.
        connect(row, &QAbstractButton::clicked, this, [this, i] {
            if (i < shownChildren_.size()) selectChild(shownChildren_[i]);
        });
        childLines_.push_back({row, childName, childSize});
        section->add(fillWidth(row));
    }
    childrenSection_ = section;
    stack->add(fillWidth(section));

    // Actions.
    openButton_ = new ExploreInspectorButton(QStringLiteral("Open file"), "doc", false);
    previewButton_ = new ExploreInspectorButton(QStringLiteral("Preview"), "eye", false);
    deleteButton_ = new ExploreInspectorButton(QStringLiteral("Delete Permanently…"), "trash", true);
    connect(openButton_, &QAbstractButton::clicked, this, &ExploreInspector::openItem);
    connect(previewButton_, &QAbstractButton::clicked, this, [this] {
        if (preview_) preview_();
    });
    connect(deleteButton_, &QAbstractButton::clicked, this, &ExploreInspector::deleteItem);
    // Open and Preview side by side, one above the other when larger text makes them too wide for the column.
    auto* openAndPreview = new StackingRow(Qt::AlignVCenter, 7);
    openAndPreview->add(openButton_)->add(previewButton_);
    Box* actions = VStack(Qt::AlignHCenter, 7, {fillWidth(openAndPreview), fillWidth(deleteButton_)});
    protectionNote_ = new Text({}, {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true});
    protectionNote_->setObjectName(QStringLiteral("protectionNote"));
    protection_ = fillWidth(
        HStack(Qt::AlignTop, 6, {new SymbolView("lock.shield", 11, SorvelPalette::inkMuted), protectionNote_}));
    actions->add(protection_);
    // Takes up spare height at the end, which keeps the facts together at the top of a tall
    // window.
    stack->addSpacer(0);

    // The facts scroll when the window is short; the actions stay in view below them.
    auto* scroll = new ScrollView(stack);
    actions->padding(Edges{12, 16, 20, 16});
    // Where the facts are cut, a line says they go on under it rather than under the buttons.
    QWidget* edge = sorvelDivider(SorvelPalette::line);
    edge->setObjectName(QStringLiteral("inspectorScrollEdge"));
    edge->setVisible(false);
    // The range's maximum is how far the facts can scroll. With 700 of content in a view of 500 it
    // is 200 and the line shows; when everything fits it is 0 and the line stays hidden.
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, edge,
            [edge](int, int maximum) { edge->setVisible(maximum > 0); });
    Box* card = VStack(Qt::AlignLeft, 0, {fillWidth(scroll), fillWidth(edge), fillWidth(actions)});
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    card->background(SorvelPalette::card, Shape::rounded(20));
    content_ = card;
    layout()->addWidget(card);
}

// Creates lines up to the index on demand and never removes one: with three lines present, index 4
// adds two. Finish with the returned reference before the next call, which may grow the list.
ExploreInspector::FactLine& ExploreInspector::factLine(std::size_t index) {
    while (factLines_.size() <= index) {
        auto* label = new Text({}, {.size = 11, .color = SorvelPalette::inkMuted});
        auto* value = new Text({}, {.size = 11, .alignment = Qt::AlignRight | Qt::AlignVCenter});
        // The value goes below its label when larger text leaves no room for both on one line.
        auto* line = new StackingRow(Qt::AlignVCenter, 8);
        line->add(label)->addSpacer()->add(value);
        QWidget* row = fillWidth(line);
        factsBox_->add(row);
        factLines_.push_back({row, label, value});
    }
    return factLines_[index];
}

// The request goes first, so the fill that follows can already use an answer the loader has ready.
// A later answer arrives through the revision observer.
void ExploreInspector::refresh() {
    const ScanSession& session = services_.session;
    children_.request(session.store.get(), nodeID_, services_.navigation.sizeMode.get());
    fill();
}

// Writes the current state into the existing widgets and asks the loader for nothing new, so it
// can be called as often as needed.
void ExploreInspector::fill() {
    const ScanSession& session = services_.session;
    const auto& store = session.store.get();
    // Node IDs are indexes into the current store: with a count of 10, only 0 to 9 are valid. An
    // ID kept from a larger tree may no longer fit. The child lists are emptied as well, so no row
    // still refers to a node of the old store.
    if (!store || nodeID_ < 0 || nodeID_ >= store->count()) {
        content_->hide();
        childRows_.clear();
        shownChildren_.clear();
        return;
    }
    facts_ = InspectorFacts::make(*store, nodeID_, context());

    icon_->setName(facts_.iconSymbol);
    setText(name_, qs(facts_.name));
    setText(kind_, qs(facts_.kind));
    setText(size_, qs(facts_.size));
    setText(share_, qs(facts_.share));
    for (std::size_t i = 0; i < facts_.facts.size(); ++i) {
        const FactRow& fact = facts_.facts[i];
        FactLine& line = factLine(i);
        setText(line.label, qs(fact.label));
        setText(line.value, qs(fact.value));
        // The object name follows the label because a line is reused for different facts as nodes
        // change.
        line.value->setObjectName(QStringLiteral("fact:") + qs(fact.label));
        line.row->setVisible(true);
    }
    for (std::size_t i = facts_.facts.size(); i < factLines_.size(); ++i) {
        factLines_[i].value->setObjectName({});
        factLines_[i].row->setVisible(false);
    }
    setText(path_, qs(facts_.path));

    const SizeMode mode = services_.navigation.sizeMode.get();
    // Updated together with the rows, since a click on a row reads its node from this list by
    // position.
    shownChildren_ = children();
    childRows_.clear();
    for (std::size_t i = 0; i < childLines_.size(); ++i) {
        const ChildLine& line = childLines_[i];
        // With two children, rows 0 and 1 are shown and the rest hidden. Only shown rows enter
        // childRows_.
        const bool shown = i < shownChildren_.size();
        line.row->setVisible(shown);
        if (!shown) continue;
        const NodeID child = shownChildren_[i];
        const QString name = qs(store->name(child));
        setText(line.name, name);
        // Uses the size mode the children were asked for, so the numbers agree with the choice of
        // rows.
        setText(line.size, qs(ExploreText::bytes(store->aggregatedSize(child, mode))));
        Accessibility::setLabel(line.row, name);
        childRows_.push_back(line.row);
    }
    // Hides the heading along with the rows, so it never stands above an empty list.
    childrenSection_->setVisible(!shownChildren_.empty());

    openButton_->setTitle(qs(facts_.openTitle), facts_.openSymbol);
    deleteButton_->setEnabled(!facts_.deleteDisabled);
    deleteButton_->setToolTip(qs(facts_.deleteHelp));
    // Without a note the old text stays in place, but the line below hides the whole row that
    // holds it.
    if (facts_.protectionNote) setText(protectionNote_, qs(*facts_.protectionNote));
    protection_->setVisible(facts_.protectionNote.has_value());
    // Shown last, so a card that was hidden reappears only once all its parts describe the new
    // node.
    content_->show();
}

void ExploreInspector::openItem() {
    const auto& store = services_.session.store.get();
    // Makes its own check instead of relying on the card being hidden, because the URL can only be
    // taken from a node inside the store.
    if (!store || nodeID_ < 0 || nodeID_ >= store->count()) return;
    DesktopOpening::openItem(store->url(nodeID_), this);
}

void ExploreInspector::deleteItem() {
    const auto& store = services_.session.store.get();
    if (!store || nodeID_ < 0 || nodeID_ >= store->count()) return;
    ActionTarget target(services_, nodeID_, store->url(nodeID_));
    target.moveToTrash();
}

// Only moves the shared selection. This view keeps its own node until setNodeID() is called.
void ExploreInspector::selectChild(NodeID child) { services_.navigation.select(child); }

}  // namespace sorvel
