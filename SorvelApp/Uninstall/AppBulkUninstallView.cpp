/*
 * Shows one card per app and turns clicks into calls to the host's actions. display() takes the
 * host's content, works out the cards from it and rebuilds the widgets only if a card differs from
 * those on show. A click on a component box or a remove button changes nothing in the content held
 * here: the host gets the request and answers with another display(). Opening or closing a
 * component list is the exception, handled here by a rebuild from the same cards.
 */
#include "SorvelApp/Uninstall/AppBulkUninstallView.h"

#include "SorvelApp/DesignSystem/SorvelAppTile.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSpinner.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/ScrollView.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QFileIconProvider>
#include <QtWidgets/QVBoxLayout>

namespace sorvel {

namespace Bulk = BulkUninstallPresentation;

namespace {

// The icon the desktop gives the app's path, else the tile with its first letter.
QWidget* appIcon(const std::string& path, const std::string& name) {
    // One provider, made on the first call, serves the icons of all cards.
    static QFileIconProvider provider;
    const QIcon icon = provider.icon(QFileInfo(qs(path)));
    std::optional<QImage> image;
    // Asked for at 64 pixels, twice the 32 given to the tile. A null icon leaves the image empty,
    // which makes the tile use the letter.
    if (!icon.isNull()) image = icon.pixmap(64, 64).toImage();
    auto* tile = new SorvelAppTile(qs(name), image, 32);
    Accessibility::setHidden(tile);
    return tile;
}

}  // namespace

AppBulkUninstallView::AppBulkUninstallView(Actions actions, QWidget* parent)
    : View(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("bulkUninstall"));
    auto* title = new Text(qs(Bulk::title), {.size = 20, .weight = FontWeight::semibold});
    Accessibility::setHeader(title);
    auto* explanation = new Text(qs(Bulk::explanation), {.size = 12, .color = SorvelPalette::inkMuted, .wraps = true});
    // Stays empty until rebuild() fills it. The heading and explanation around it are built once
    // and survive every rebuild.
    list_ = VStack(Qt::AlignLeft, 18, {});
    Box* column = VStack(Qt::AlignLeft, 18, {title, explanation, fillWidth(list_), Spacer{}});
    column->padding(25);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ScrollView(column));
}

AppBulkUninstallView::~AppBulkUninstallView() = default;

// The content is stored before the cards are compared, because the click handlers read content_
// when they run. Even if the cards come out equal and no widget is touched, a later click works
// from the newest selection.
void AppBulkUninstallView::display(Content content) {
    content_ = std::move(content);
    std::vector<Bulk::Card> cards;
    for (const auto& app : content_.apps)
        cards.push_back(Bulk::card(app, content_.inspections, content_.errors, content_.selection, content_.busy));
    // Equal cards keep their widgets, so a repeated display() of the same state doesn't replace a
    // control in use.
    if (cards == cards_) return;
    cards_ = std::move(cards);
    rebuild();
}

// erase() returns 1 for an open list, which closes it, and 0 for a closed one, which is then
// inserted. The cards don't record this state, so the comparison in display() would miss it and
// the rebuild is called directly. Entries stay in open_ when an app leaves the content, so its
// list is open again if the app returns.
void AppBulkUninstallView::toggleComponents(const std::string& appPath) {
    if (!open_.erase(appPath)) open_.insert(appPath);
    rebuild();
}

void AppBulkUninstallView::rebuild() {
    // The widget whose click led here may be among the old cards: they go once the click is over.
    for (QWidget* view : cardViews_) {
        // Deletion waits for the event loop, so without hiding, the old cards would still show
        // beside the new ones.
        view->hide();
        view->deleteLater();
    }
    // The lookups below search this list and must not find a card that is about to be deleted.
    cardViews_.clear();
    for (const auto& shown : cards_) {
        QWidget* view = card(shown);
        cardViews_.push_back(view);
        list_->add(fillWidth(view));
    }
}

QWidget* AppBulkUninstallView::card(const Bulk::Card& shown) {
    // The handlers capture this copy, not the card, since display() replaces cards_ and would
    // leave a reference dangling.
    const std::string appPath = shown.path;
    auto* name = new Text(qs(shown.name), {.size = 14, .weight = FontWeight::semibold});
    auto* remove = new SorvelButton(qs(Bulk::removeFromSelection), false);
    remove->setObjectName(QStringLiteral("removeFromSelection"));
    remove->setEnabled(shown.removeEnabled);
    connect(remove, &QAbstractButton::clicked, this, [this, appPath] {
        if (actions_.remove) actions_.remove(appPath);
    });
    Box* column =
        VStack(Qt::AlignLeft, 10,
               {fillWidth(HStack(Qt::AlignVCenter, 10, {appIcon(appPath, shown.name), name, Spacer{}, remove}))});

    switch (shown.body) {
    case Bulk::Card::Body::checking: {
        auto* spinner = new SorvelSpinner(12, SorvelPalette::violet);
        // The text beside the spinner already says what is going on.
        Accessibility::setHidden(spinner);
        column->add(HStack(Qt::AlignVCenter, 8, {spinner, new Text(qs(Bulk::checking), {.size = 11})}));
        break;
    }
    case Bulk::Card::Body::error:
        column->add(new Text(qs(shown.error), {.size = 11, .color = SorvelPalette::coralInk, .wraps = true}));
        break;
    case Bulk::Card::Body::inspection: {
        if (shown.note) {
            auto* note = new Text(qs(*shown.note), {.size = 11, .color = SorvelPalette::coralInk, .wraps = true});
            note->setObjectName(QStringLiteral("bulkNote"));
            column->add(note);
        }
        const bool open = componentsOpen(appPath);
        auto* label = new Text(qs(shown.componentsLabel), {.size = 12});
        label->setObjectName(QStringLiteral("componentsLabel"));
        auto* disclosure = new PlainButton(
            HStack(Qt::AlignVCenter, 6,
                   {new SymbolView(open ? "chevron.down" : "chevron.right", 10, SorvelPalette::inkMuted), label}));
        disclosure->setObjectName(QStringLiteral("componentsDisclosure"));
        Accessibility::setLabel(disclosure, qs(shown.componentsLabel));
        connect(disclosure, &QAbstractButton::clicked, this, [this, appPath] { toggleComponents(appPath); });
        column->add(disclosure);
        // A closed list gets no rows at all, so componentBoxes() finds nothing for it.
        if (!open) break;
        for (const auto& component : shown.components) {
            auto* box = new SorvelCheckBoxToggle(QString(), component.ticked);
            box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            box->setEnabled(component.enabled);
            // The box is made with an empty text, so this label is what names it to assistive
            // tools.
            Accessibility::setLabel(box, qs(component.checkLabel));
            const std::string path = component.path;
            // The state a click asks for, fixed when the card is built: a ticked box asks for
            // false, an unticked one for true.
            const bool on = !component.ticked;
            connect(box, &QAbstractButton::clicked, this, [this, appPath, path, on] {
                // The selection is read at the click, not captured, so changes that arrived since
                // the card was built are kept. The host receives the whole new selection, not just
                // the one component.
                if (actions_.setSelection) actions_.setSelection(Bulk::toggled(content_.selection, appPath, path, on));
            });
            Box* texts =
                VStack(Qt::AlignLeft, 3, {new Text(qs(component.title), {.size = 11, .weight = FontWeight::medium})});
            if (component.blockReason)
                texts->add(new Text(qs(*component.blockReason),
                                    {.size = 10, .color = SorvelPalette::coralInk, .wraps = true}));
            // The texts take the spare width, which pushes the size to the right end of the row.
            texts->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            auto* size = new Text(qs(component.size), {.size = 11, .color = SorvelPalette::inkMuted});
            Box* row = HStack(Qt::AlignTop, 10, {box, texts, size});
            row->setObjectName(QStringLiteral("componentRow"));
            row->padding(Edges::symmetric(0, 6));
            column->add(fillWidth(row));
        }
        break;
    }
    }
    column->padding(16);
    column->background(SorvelPalette::canvas, Shape::rounded(14));
    // Ties the widget to its app: the three lookups below find a card by this property.
    column->setProperty("appPath", qs(appPath));
    return column;
}

SorvelButton* AppBulkUninstallView::removeButton(const std::string& appPath) const {
    for (QWidget* view : cardViews_)
        if (view->property("appPath").toString() == qs(appPath))
            return view->findChild<SorvelButton*>(QStringLiteral("removeFromSelection"));
    // No card is shown for this path.
    return nullptr;
}

// Also null while the app is being checked or its inspection failed, since only an inspected app's
// card has this button.
PlainButton* AppBulkUninstallView::disclosure(const std::string& appPath) const {
    for (QWidget* view : cardViews_)
        if (view->property("appPath").toString() == qs(appPath))
            return view->findChild<PlainButton*>(QStringLiteral("componentsDisclosure"));
    return nullptr;
}

std::vector<SorvelCheckBoxToggle*> AppBulkUninstallView::componentBoxes(const std::string& appPath) const {
    std::vector<SorvelCheckBoxToggle*> boxes;
    for (QWidget* view : cardViews_) {
        if (view->property("appPath").toString() != qs(appPath)) continue;
        // The search goes through all levels below the card, as the boxes sit inside the component
        // rows.
        for (auto* box : view->findChildren<SorvelCheckBoxToggle*>()) boxes.push_back(box);
    }
    return boxes;
}

}  // namespace sorvel
