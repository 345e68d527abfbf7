/*
 * Turns a `HomeScopePanelModel` into widgets from top to bottom: header, depth choice,
 * description, optional note, optional folder list and a row of buttons. The panel keeps neither
 * the model nor the actions and has no way to update itself, so a changed model needs a new panel.
 * Each control is bound to a `HomeButton` that carries a command and, where needed, a mode or a
 * path, and `HomeControls::connect` ties it to the caller's actions. The list of kinds is built
 * separately, and takes a plain callback instead.
 */
#include "SorvelApp/Home/Scan/HomeScopePanel.h"
#include "SorvelApp/Home/Logic/Common/HomeTexts.h"

#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelNotice.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelPillButton.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Home/Logic/Scan/HomeJunkScanController.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/QtText.h"

namespace sorvel {

namespace {

// Draws one capsule per scan mode inside a shared capsule. Which one is filled depends on the
// model alone; a press only sends `setScanMode` with its mode.
QWidget* depthSelector(const HomeScopePanelModel& model, const HomeActions& actions) {
    auto* selector = HStack(Qt::AlignVCenter, 2, {});
    selector->setObjectName(QStringLiteral("home-scan-depth"));
    for (const JunkScanMode mode : {JunkScanMode::quick, JunkScanMode::deep}) {
        const bool selected = mode == model.mode;
        const QString title = qs(HomeScopePanelModel::title(mode));
        auto* face = ZStack(Qt::AlignCenter,
                            {new Text(title, {.size = 12.5,
                                              .weight = FontWeight::semibold,
                                              .color = selected ? SorvelPalette::raised : SorvelPalette::inkMuted})});
        face->padding(Edges::symmetric(18, 0));
        face->setMinimumHeight(32);
        // Only the selected face gets a fill; the other lets the selector's own background show
        // through.
        if (selected) face->background(SorvelPalette::violetFill, Shape::capsule());
        auto* button = new PlainButton(face);
        // The checked state repeats what the colours say, so that assistive technology can tell
        // which depth is selected.
        button->setCheckable(true);
        button->setChecked(selected);
        Accessibility::setLabel(button, title);
        HomeButton press{HomeScopePanelModel::title(mode), HomeCommand::setScanMode, false, model.enabled};
        // Set after construction because the mode is not among the values given in the braces;
        // without it the command would not say which depth was pressed.
        press.mode = mode;
        HomeControls::connect(button, press, actions);
        selector->add(button);
    }
    selector->padding(3)->background(SorvelPalette::fill, Shape::capsule());
    Accessibility::setLabel(selector, QStringLiteral("Scan depth"));
    return selector;
}

// The visible title is passed apart from `press`, and the link's action comes from `press` alone.
QWidget* scopeLink(const std::string& title, HomeButton press, const HomeActions& actions, double size = 12) {
    auto* button = SorvelLinkButton::textLink(qs(title), SorvelPalette::violet, size);
    HomeControls::connect(button, press, actions);
    return button;
}

// Lists suggestions first, each with a link that includes it, then the folders already added, each
// with a link that removes it. A divider goes before every entry rather than after it, so the
// heading is set off and nothing trails the last one. With both lists empty, only the heading and
// the add button remain.
QWidget* extraFolders(const HomeScopePanelModel& model, const HomeActions& actions) {
    auto* box = VStack(Qt::AlignLeft, 8, {});
    box->setObjectName(QStringLiteral("home-extra-folders"));
    auto* heading = VStack(Qt::AlignLeft, 2,
                           {new Text(QStringLiteral("Extra folders"), {.size = 12.5, .weight = FontWeight::semibold}),
                            HomeControls::text("A custom cache, model, VM or project folder to look through. Adding "
                                               "one doesn\u2019t clean it.",
                                               12, true)});
    // Takes its command ready-made from the model, unlike the links below, which put theirs
    // together here.
    auto* add = new SorvelPillButton(QStringLiteral("Add a folder…"), false, true);
    HomeControls::connect(add, model.addFolder, actions);
    box->add(fillWidth(HStack(Qt::AlignVCenter, 12, {fillWidth(heading), add})));
    for (const auto& suggestion : model.suggestions) {
        box->add(fillWidth(HomeControls::divider()));
        auto* text = new Text(qs(suggestion.text), {.size = 11, .wraps = true});
        // Caps the wrapped text at two lines with 2 pixels to spare: a line spacing of 14 allows a
        // height of 30. A long suggestion therefore cannot stretch its row.
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 2);
        HomeButton include{"Include in next scan", HomeCommand::includeFolder, false, model.enabled, true};
        // The command works on the path, not on the suggestion's text, which is only for reading.
        include.path = suggestion.url.path;
        box->add(
            fillWidth(HStack(Qt::AlignVCenter, 10, {fillWidth(text), scopeLink(include.title, include, actions)})));
    }
    for (const auto& folder : model.folders) {
        box->add(fillWidth(HomeControls::divider()));
        auto* icon = new SymbolView("folder", 12, SorvelPalette::violet);
        Accessibility::setHidden(icon);
        // Elided in the middle, so a long path keeps both its beginning and the folder name at its
        // end.
        auto* path = new Text(
            qs(folder.path),
            {.size = 11.5, .design = FontDesign::monospaced, .truncates = true, .truncationMode = Qt::ElideMiddle});
        HomeButton remove{"Remove", HomeCommand::removeFolder, false, model.enabled, true};
        // The path sent comes from the folder's URL, while the row shows `folder.path`; the two
        // are separate fields of the model.
        remove.path = folder.url.path;
        auto* removeLink = scopeLink("Remove", remove, actions);
        // Every row's link reads "Remove", so the accessible label comes from the folder's own
        // entry.
        Accessibility::setLabel(removeLink, qs(folder.removeLabel));
        auto* row = HStack(Qt::AlignVCenter, 10, {icon, fillWidth(path), removeLink});
        row->setObjectName(QStringLiteral("home-extra-folder"));
        box->add(fillWidth(row));
    }
    box->padding(Edges::symmetric(14, 12))->border(SorvelPalette::softLine);
    box->shape(Shape::rounded(14));
    return box;
}

}  // namespace

// Everything is read from `model` during construction, and the order of the `add` calls is the
// order on screen.
HomeScopePanel::HomeScopePanel(const HomeScopePanelModel& model, const HomeActions& actions, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 14, parent) {
    setObjectName(QStringLiteral("home-scope-panel"));
    add(fillWidth(HomeControls::panelHeader("magnifyingglass", SorvelPalette::violet, SorvelPalette::violetTint,
                                            "Next scan", model.subtitle)));
    add(depthSelector(model, actions));
    add(fillWidth(HomeControls::text(model.description, 12.5, true)));
    // Without a note nothing is added, so no empty gap is left in the column.
    if (model.modeNote) {
        auto* note = new SorvelNotice(qs(*model.modeNote), "info.circle", SorvelNotice::Tone::warning);
        note->setObjectName(QStringLiteral("home-scan-mode-note"));
        add(fillWidth(note));
    }
    if (model.showsExtraFolders) add(fillWidth(extraFolders(model, actions)));
    add(fillWidth(HomeControls::divider()));
    auto* bottom = HStack(Qt::AlignVCenter, 10, {});
    // "Scan again" depends on the model, while "Scan one kind" is there in every case; both follow
    // `model.enabled`.
    if (model.showsScanAgain) {
        auto* again = new SorvelPillButton(QStringLiteral("Scan again"), false);
        again->setSymbol({.name = "arrow.clockwise", .pointSize = 13});
        HomeControls::connect(again, HomeButton{"Scan again", HomeCommand::startScan, false, model.enabled}, actions);
        bottom->add(again);
    }
    auto* kinds = new SorvelPillButton(QStringLiteral("Scan one kind"), false);
    kinds->setSymbol({.name = "chevron.down", .pointSize = 10, .trails = true, .weight = FontWeight::bold});
    // Named by the public constant, so code outside the panel can find this button without
    // repeating the string.
    kinds->setObjectName(QString::fromLatin1(kindMenuButtonName));
    HomeControls::connect(kinds, HomeButton{"Scan one kind", HomeCommand::showKindMenu, false, model.enabled}, actions);
    bottom->add(kinds);
    bottom->addSpacer();
    add(fillWidth(bottom));
}

// Returns a widget without a parent, so the caller has to place it somewhere that owns it.
// `choose` must hold a callable, since a press calls it without a check. Closing whatever shows
// the list is left to the caller.
QWidget* HomeScopePanel::kindMenu(const std::function<void(JunkCategory kind)>& choose) {
    auto* list = VStack(Qt::AlignLeft, 2, {});
    list->setObjectName(QStringLiteral("home-kind-menu"));
    for (const JunkCategory kind : JunkCategories::allCases) {
        const QString title = qs(homeCategoryTitle(kind));
        auto* face = HStack(Qt::AlignVCenter, 0, {new Text(title, {.size = 13}), Spacer{}});
        face->padding(Edges::symmetric(10, 7));
        auto* button = new PlainButton(face);
        Accessibility::setLabel(button, title);
        // Each button keeps its own copy of `choose`, because the reference may be gone by the
        // time of the click. With the button as context, the connection ends when the button does.
        QObject::connect(button, &QAbstractButton::clicked, button, [choose, kind] { choose(kind); });
        list->add(fillWidth(button));
    }
    list->padding(6);
    // A fixed width gives the list the same size whatever the length of its titles.
    list->setFixedWidth(220);
    return list;
}

}  // namespace sorvel
