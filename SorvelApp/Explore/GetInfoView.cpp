/*
 * Shows the recorded facts of one node and replaces its whole content whenever the session's tree
 * or kinds change. The constructor sets up what outlasts a rebuild, namely the width, the layout
 * and the keys, then calls rebuild() for the first content. rebuild() asks GetInfoFacts for the
 * facts and lays out either the rows or the single line that says there is no item. Closing is
 * left to the owner: the keys and the Done button only call onClose_.
 */
#include "SorvelApp/Explore/GetInfoView.h"
#include "SorvelApp/DesignSystem/SorvelDivider.h"
#include "SorvelApp/Toolkit/QtText.h"

#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Session/Logic/ScanSession.h"
#include "SorvelApp/Session/Logic/ScanNavigation.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/DesignSystem/Text.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QFileIconProvider>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <QtGui/QShortcut>

#include <sys/stat.h>

namespace sorvel {

// The tree's identity is taken once, here, and compared with the current store at each rebuild. It
// is read from services_, so that member has to stay declared before openedFor_. onClose may be
// empty; both places that call it check first.
GetInfoView::GetInfoView(const ExploreServices& services, NodeID nodeID, std::function<void()> onClose, QWidget* parent)
    : View(parent),
      services_(services),
      openedFor_(services_.session.store.get()),
      nodeID_(nodeID),
      onClose_(std::move(onClose)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setFixedWidth(panelWidth);
    Observe::changes(this, services_.session.store, services_.session.kinds, [this] { rebuild(); });
    // Return answers "Done" and Escape closes, wherever the focus sits in the sheet.
    for (const QKeySequence& key :
         {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Escape)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, [this] {
            if (onClose_) onClose_();
        });
    rebuild();
}

QIcon GetInfoView::icon(const FileURL& url, bool isDirectory) {
    static QFileIconProvider provider;
    struct stat info {};
    // lstat: a link is shown as itself, never as what it points to.
    if (lstat(url.path.c_str(), &info) == 0) return provider.icon(QFileInfo(QString::fromStdString(url.path)));
    // Reached when lstat fails for whatever reason, such as a file deleted since the scan, so the
    // icon then rests on the recorded isDirectory alone.
    return provider.icon(isDirectory ? QFileIconProvider::Folder : QFileIconProvider::File);
}

// Finds the row by the object name that rebuild() gave its value. The search starts at content_,
// not at the panel, because replaced content stays a child of the panel until its deferred
// deletion. The result is good only until the next rebuild.
Text* GetInfoView::value(const QString& label) const {
    if (!content_) return nullptr;
    for (Text* text : content_->findChildren<Text*>())
        if (text->objectName() == QStringLiteral("value:") + label) return text;
    return nullptr;
}

void GetInfoView::rebuild() {
    const ScanSession& session = services_.session;
    facts_ = GetInfoFacts::make(openedFor_, session.store.get(), nodeID_,
                                [&session](std::int32_t kind) { return session.kindLabel(kind); });
    if (content_) {
        // Hidden at once, since deletion waits for the event loop and the old content would
        // otherwise take up room beside the new.
        content_->hide();
        content_->deleteLater();
    }
    // Both pointed into the content just discarded; the branch taken below sets one of them again.
    done_ = nullptr;
    noItem_ = nullptr;

    if (!facts_) {
        // This state has no Done button, so done_ stays null, but the keys belong to the panel and
        // still close it.
        noItem_ = new Text(QString::fromUtf8(GetInfoFacts::noItemText), {.size = 13, .color = SorvelPalette::inkMuted});
        content_ = padded(noItem_, Edges::all(16));
        layout()->addWidget(content_);
        return;
    }

    auto* iconView = new QLabel;
    iconView->setPixmap(icon(facts_->url, facts_->isDirectory).pixmap(48, 48));
    // An icon may yield a pixmap smaller than asked for; the fixed size keeps the title in place.
    iconView->setFixedSize(48, 48);
    auto* name = new Text(qs(facts_->name), {.size = 15, .weight = FontWeight::semibold, .selectable = true});
    name->setObjectName(QStringLiteral("getInfoName"));
    auto* kind = new Text(qs(facts_->kind), {.size = 12, .color = SorvelPalette::inkMuted});
    Box* title = HStack(Qt::AlignVCenter, 12, {iconView, VStack(Qt::AlignLeft, 2, {name, kind}), Spacer{}});

    auto* grid = new QWidget;
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setHorizontalSpacing(14);
    gridLayout->setVerticalSpacing(8);
    int row = 0;
    for (const FactRow& fact : facts_->rows) {
        auto* label = new Text(
            qs(fact.label), {.size = 12, .color = SorvelPalette::inkMuted, .alignment = Qt::AlignRight | Qt::AlignTop});
        // A path has no spaces to wrap at: it is cut in its middle (whole in its tooltip) rather than at
        // the panel's edge.
        const bool path = fact.label == "Where";
        auto* value = new Text(
            qs(fact.value),
            {.size = 12, .wraps = !path, .truncates = path, .truncationMode = Qt::ElideMiddle, .selectable = path});
        if (path) value->setToolTip(qs(fact.value));
        // The first row of a label names its value ("Note" may come up to three times).
        if (!grid->findChild<Text*>(QStringLiteral("value:") + qs(fact.label)))
            value->setObjectName(QStringLiteral("value:") + qs(fact.label));
        // Adding the widgets makes them children of grid, which is how the name check above finds
        // earlier rows. With two "Note" rows, the first is named "value:Note" and the second,
        // finding it there, stays unnamed.
        gridLayout->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignTop);
        gridLayout->addWidget(value, row, 1, Qt::AlignLeft | Qt::AlignTop);
        ++row;
    }
    // The values take all the spare width; the labels keep only what they need.
    gridLayout->setColumnStretch(1, 1);

    auto* done = new SorvelButton(QStringLiteral("Done"), true);
    connect(done, &QAbstractButton::clicked, this, [this] {
        if (onClose_) onClose_();
    });
    done_ = done;
    Box* buttons = HStack(Qt::AlignVCenter, 8, {Spacer{}, done});

    Box* facts = VStack(Qt::AlignLeft, 14,
                        {fillWidth(title), sorvelDivider(), fillWidth(grid), sorvelDivider(), fillWidth(buttons)});
    facts->padding(20);
    content_ = facts;
    layout()->addWidget(content_);
}

}  // namespace sorvel
