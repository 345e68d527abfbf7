#include "SorvelApp/Explore/LargeFilesView.h"
#include "SorvelApp/Toolkit/QtText.h"

#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/DialogSheet.h"
#include "SorvelApp/DesignSystem/SorvelDialog.h"
#include "SorvelApp/DesignSystem/SorvelDivider.h"
#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelProgressBar.h"
#include "SorvelApp/DesignSystem/SorvelSymbols.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Explore/ActionTarget.h"
#include "SorvelApp/Explore/Logic/ExploreText.h"
#include "SorvelApp/Session/Logic/ScanSession.h"
#include "SorvelApp/Session/Logic/ScanNavigation.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/Toolkit/StackingRow.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelScanner/Cleanup/CleanupEngine.h"
#include "platform/UnicodeText.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QFontMetrics>
#include <QtCore/QMimeDatabase>
#include <QtGui/QIcon>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFileIconProvider>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace sorvel {

namespace {

// The list keeps room for this many rows, the empty state's symbol and lines too: fewer is not a list to choose from.
constexpr int leastRows = 4;

// A listed file: double-click previews, the context menu offers Quick Look and Show in Finder.
class FileRow : public Box {
public:
    FileRow(std::function<void()> preview, std::function<void()> reveal)
        : Box(Axis::horizontal, Qt::AlignVCenter, 10), preview_(std::move(preview)), reveal_(std::move(reveal)) {}

protected:
    void mouseDoubleClickEvent(QMouseEvent*) override { preview_(); }
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu menu;
        menu.addAction(QStringLiteral("Quick Look"), preview_);
        menu.addAction(QStringLiteral("Show in Finder"), reveal_);
        menu.exec(event->globalPos());
    }

private:
    std::function<void()> preview_;
    std::function<void()> reveal_;
};

// The icon of the file's kind: the desktop's icon for its type where a theme has one, else our document
// symbol.
QPixmap fileIcon(const QString& name, double devicePixelRatio, ColorScheme scheme) {
    static const QMimeDatabase types;
    const QMimeType type = types.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    const QIcon themed = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (!themed.isNull()) return themed.pixmap(QSize(20, 20), devicePixelRatio);
    QPixmap symbol =
        QPixmap::fromImage(SorvelSymbols::render("doc", 20, SorvelPalette::inkMuted.resolve(scheme), devicePixelRatio));
    return symbol;
}

QComboBox* picker(const auto& options) {
    auto* box = new QComboBox;
    for (const auto& option : options) box->addItem(qs(option.title), QVariant::fromValue<qint64>(option.value));
    return box;
}

void choose(QComboBox* box, std::int64_t value) {
    const int index = box->findData(QVariant::fromValue<qint64>(value));
    // A stored value the picker does not offer still filters; the picker then shows nothing chosen.
    box->setCurrentIndex(index);
}

}  // namespace

LargeFilesView::LargeFilesView(const ExploreServices& services, LargeFilesController& controller,
                               std::function<void(NodeID)> onPreview, QWidget* parent)
    : View(parent), services_(services), onPreview_(std::move(onPreview)), controller_(controller) {
    // Filter bar.
    // Their widths when there is room; narrower, never overlapping, in a narrow window.
    minimum_ = picker(LargeFilesController::minimumOptions);
    minimum_->setMaximumWidth(170);
    minimum_->setMinimumWidth(100);
    age_ = picker(LargeFilesController::ageOptions);
    age_->setMaximumWidth(230);
    age_->setMinimumWidth(120);
    minimum_->setAccessibleName(QStringLiteral("Larger than"));
    age_->setAccessibleName(QStringLiteral("Last changed"));
    installers_ = new SorvelCheckBoxToggle(QStringLiteral("Installers & archives only"));
    choose(minimum_, controller_.minimum());
    choose(age_, controller_.age());
    installers_->checkBox()->setOn(controller_.installersOnly());
    connect(minimum_, &QComboBox::activated, this, [this](int index) {
        controller_.setMinimum(minimum_->itemData(index).toLongLong());
        reload();
    });
    connect(age_, &QComboBox::activated, this, [this](int index) {
        controller_.setAge(age_->itemData(index).toLongLong());
        reload();
    });
    connect(installers_, &QAbstractButton::clicked, this, [this] {
        controller_.setInstallersOnly(!controller_.installersOnly());
        installers_->checkBox()->setOn(controller_.installersOnly());
        reload();
    });
    // Too narrow for one line, the toggle goes below the pickers instead of cutting the labels.
    auto* filters = new StackingRow(Qt::AlignVCenter, 10);
    filters->add(HStack(Qt::AlignVCenter, 10,
                        {new Text(QStringLiteral("Larger than"), {.size = 12}), minimum_,
                         new Text(QStringLiteral("Last changed"), {.size = 12}), age_}));
    filters->add(installers_);
    filters->addSpacer();
    filters->padding(Edges::symmetric(12, 10));
    filterBar_ = filters;

    // Content.
    content_ = new QStackedWidget;
    auto* progress = new SorvelProgressBar(std::nullopt, 6, SorvelPalette::violet);
    progress->setFixedWidth(160);
    loading_ = VStack(Qt::AlignHCenter, 8,
                      {Spacer{}, progress,
                       new Text(QStringLiteral("Finding large files…"), {.size = 12, .alignment = Qt::AlignCenter}),
                       Spacer{}});
    failure_ =
        new Text({}, {.size = 12, .color = SorvelPalette::inkMuted, .wraps = true, .alignment = Qt::AlignCenter});
    auto* check = new SymbolView("checkmark.circle", 28, SorvelPalette::violet);
    empty_ = VStack(Qt::AlignHCenter, 8,
                    {Spacer{}, check,
                     new Text(QStringLiteral("No files match these filters here."),
                              {.size = 13, .weight = FontWeight::medium, .alignment = Qt::AlignCenter}),
                     new Text(QStringLiteral("Try a smaller size or any age."),
                              {.size = 12, .color = SorvelPalette::inkMuted, .alignment = Qt::AlignCenter}),
                     Spacer{}});
    list_ = VStack(Qt::AlignLeft, 0, {});
    list_->addSpacer(0);  // rows stay together at the top
    listScroll_ = new ScrollView(list_);
    content_->addWidget(loading_);
    content_->addWidget(padded(failure_, Edges::all(20)));
    content_->addWidget(empty_);
    content_->addWidget(listScroll_);

    // Bottom bar.
    summary_ = new Text({}, {.size = 12, .weight = FontWeight::medium, .design = FontDesign::monospaced});
    auto* note = new Text(QStringLiteral("Dates show when a file last changed, not when you last opened it."),
                          {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true});
    export_ = new SorvelButton(QStringLiteral("Export list…"), false);
    delete_ = new SorvelButton(QStringLiteral("Delete permanently…"), true);
    connect(export_, &QAbstractButton::clicked, this, [this] { exportList(); });
    connect(delete_, &QAbstractButton::clicked, this, &LargeFilesView::confirmDeletion);
    // Too narrow for one line, the buttons go below the summary instead of cutting it. The summary and the note take
    // all the room the buttons leave: beside a spacer the note wrapped in half of it.
    auto* bottom = new StackingRow(Qt::AlignVCenter, 12);
    bottom->add(fillWidth(VStack(Qt::AlignLeft, 2, {summary_, note})));
    bottom->add(HStack(Qt::AlignVCenter, 12, {export_, delete_}));
    bottom->padding(Edges::symmetric(12, 10));
    bottomBar_ = bottom;

    // Expanding before it joins the page: a stack aligns a child by the policy it has when added. Its rows' own
    // height never makes the page taller than the room it is given: the list scrolls them.
    content_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    Box* page =
        VStack(Qt::AlignLeft, 0, {fillWidth(filters), sorvelDivider(), content_, sorvelDivider(), fillWidth(bottom)});
    page->background(SorvelPalette::card);
    // Shorter than its bars and a few rows, as in the smallest window, the page scrolls: squeezed, the pickers,
    // the check box and the footer's lines would be cut and drawn over one another.
    fitListHeight();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ScrollView(page));

    Observe::changes(this, services_.session.store, services_.navigation.treemapRootID, services_.navigation.sizeMode,
                     [this] { reload(); });
    Observe::changes(this, services_.session.isScanning, [this] {
        controller_.scanningChanged(services_.session.isScanning.get());
        refresh();
    });
    Observe::changes(this, services_.cleanup.busy, controller_.revision, [this] { refresh(); });
    refresh();
}

LargeFilesView::~LargeFilesView() { lifetime_.end(); }

void LargeFilesView::resizeEvent(QResizeEvent* event) {
    View::resizeEvent(event);
    // Given its height while a request to lay it out was pending, as when it is chosen in a short window, it lays
    // its page out now: the request may have gone while it was hidden, leaving the page at its last height.
    layout()->setGeometry(rect());
}

void LargeFilesView::environmentChanged() {
    View::environmentChanged();
    fitListHeight();
}

void LargeFilesView::fitListHeight() {
    // A row: the name and the folder under it, with the row's padding, at the person's text size.
    const double scale = Environment::of(this).sorvelTextScale;
    const int row = QFontMetrics(sorvelFont(12, FontWeight::medium, std::nullopt, scale)).height() + 2 +
                    QFontMetrics(sorvelFont(11, std::nullopt, std::nullopt, scale)).height() + 6;
    const int least = leastRows * row;
    if (content_->minimumHeight() != least) content_->setMinimumHeight(least);
}

int LargeFilesView::leastHeight(int width) const {
    const auto height = [width](const QWidget* bar) {
        return bar->hasHeightForWidth() ? bar->heightForWidth(width) : bar->sizeHint().height();
    };
    // The bars, the two dividers between them and the list.
    return height(filterBar_) + height(bottomBar_) + 2 + content_->minimumHeight();
}

void LargeFilesView::showEvent(QShowEvent* event) {
    View::showEvent(event);
    reload();
}

void LargeFilesView::hideEvent(QHideEvent* event) {
    View::hideEvent(event);
    controller_.stop();
}

void LargeFilesView::reload() {
    if (!isVisible()) return;
    const ScanSession& session = services_.session;
    const auto& store = session.store.get();
    controller_.load(
        controller_.request(store, services_.navigation.treemapRootID.get(), services_.navigation.sizeMode.get()),
        store, services_.cleanup.home());
}

std::vector<SorvelCheckBoxToggle*> LargeFilesView::rowCheckBoxes() const {
    std::vector<SorvelCheckBoxToggle*> boxes;
    for (QWidget* row : rows_) boxes.push_back(row->findChild<SorvelCheckBoxToggle*>());
    return boxes;
}

void LargeFilesView::refresh() {
    const ScanSession& session = services_.session;
    const bool locked = services_.cleanup.busy.get() || session.isScanning.get();
    switch (controller_.contentState()) {
    case LargeFilesController::ContentState::loading: content_->setCurrentWidget(loading_); break;
    case LargeFilesController::ContentState::failure:
        failure_->setText(qs(controller_.failure().value_or("")));
        content_->setCurrentWidget(failure_->parentWidget());
        break;
    case LargeFilesController::ContentState::empty: content_->setCurrentWidget(empty_); break;
    case LargeFilesController::ContentState::list: content_->setCurrentWidget(listScroll_); break;
    }
    if (shownFiles_ != controller_.files()) rebuildRows();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        auto* box = rows_[i]->findChild<SorvelCheckBoxToggle*>();
        box->checkBox()->setOn(controller_.isSelected(shownFiles_[i].id));
        box->setEnabled(!locked);
        // One named action, performed also while the check box is disabled.
        const NodeID id = shownFiles_[i].id;
        Accessibility::setAction(rows_[i],
                                 controller_.isSelected(id) ? QStringLiteral("Deselect") : QStringLiteral("Select"),
                                 [this, id] { controller_.toggleSelection(id); });
    }
    summary_->setText(qs(controller_.summaryText()));
    export_->setEnabled(controller_.canExport());
    delete_->setText(qs(controller_.deleteTitle()));
    delete_->setEnabled(controller_.canDelete(services_.cleanup.busy.get(), session.isScanning.get()));
}

void LargeFilesView::rebuildRows() {
    for (QWidget* row : rows_) {
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    shownFiles_ = controller_.files();
    auto* layout = static_cast<QBoxLayout*>(list_->stackLayout());
    for (const auto& file : shownFiles_) {
        QWidget* widget = row(file);
        rows_.push_back(widget);
        layout->insertWidget(layout->count() - 1, fillWidth(widget));
    }
}

QWidget* LargeFilesView::row(const LargeFileCandidate& file) {
    const NodeID id = file.id;
    const QString name = qs(UnicodeText::decodedForDisplay(file.name()));
    auto* row = new FileRow(
        [this, id] {
            if (onPreview_) onPreview_(id);
        },
        [this, file] { reveal(file); });
    auto* box = new SorvelCheckBoxToggle(QString());
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);  // the name takes the row's free width
    Accessibility::setLabel(box, QStringLiteral("Select ") + name);
    connect(box, &QAbstractButton::clicked, this, [this, id] { controller_.toggleSelection(id); });

    auto* icon = new QLabel;
    icon->setPixmap(fileIcon(name, devicePixelRatioF(), colorScheme()));
    icon->setFixedSize(20, 20);
    Accessibility::setHidden(icon);

    auto* title = new Text(
        name, {.size = 12, .weight = FontWeight::medium, .truncates = true, .truncationMode = Qt::ElideMiddle});
    title->setObjectName(QStringLiteral("fileName"));
    auto* folder =
        new Text(qs(UnicodeText::decodedForDisplay(file.url.deletingLastPathComponent().path)),
                 {.size = 11, .color = SorvelPalette::inkMuted, .truncates = true, .truncationMode = Qt::ElideLeft});
    Box* names = VStack(Qt::AlignLeft, 2, {fillWidth(title), fillWidth(folder)});
    names->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    names->setMinimumWidth(120);

    QWidget* badge = nullptr;
    if (const auto text = LargeFilesController::badge(file)) {
        auto* label = new Text(qs(*text), {.size = 11});
        label->setObjectName(QStringLiteral("badge"));
        Box* capsule = padded(label, Edges::symmetric(7, 2));
        capsule->background(SorvelPalette::canvas, Shape::capsule());
        badge = capsule;
    }
    auto* size = new Text(qs(ExploreText::bytes(file.bytes)), {.size = 12,
                                                               .weight = FontWeight::medium,
                                                               .design = FontDesign::monospaced,
                                                               .alignment = Qt::AlignRight | Qt::AlignVCenter});
    auto* changed =
        new Text(QStringLiteral("Changed ") + qs(ExploreText::abbreviatedDate(file.modified)),
                 {.size = 11, .color = SorvelPalette::inkMuted, .alignment = Qt::AlignRight | Qt::AlignVCenter});
    Box* figures = VStack(Qt::AlignRight, 2, {size, changed});
    // The whole row takes clicks (double-click previews): only the check box answers them itself.
    for (QWidget* part :
         {static_cast<QWidget*>(icon), static_cast<QWidget*>(names), badge, static_cast<QWidget*>(figures)})
        if (part) part->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->add(box);
    row->add(icon);
    row->add(names);
    if (badge) row->add(badge);
    row->add(figures);
    row->padding(Edges{3, 12, 3, 12});
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Accessibility::setLabel(row, name);
    return row;
}

void LargeFilesView::exportList() {
    const QString path = QFileDialog::getSaveFileName(this, QString(), qs(LargeFilesController::exportFileName),
                                                      QStringLiteral("Comma-separated text (*.csv)"));
    if (path.isEmpty()) return;
    exportList(FileURL(path.toStdString()));
}

void LargeFilesView::exportList(const FileURL& destination) { controller_.exportList(destination); }

void LargeFilesView::confirmDeletion() {
    const ScanSession& session = services_.session;
    const std::vector<LargeFileCandidate> chosen = controller_.selectedCandidates();
    if (chosen.empty() || services_.cleanup.busy.get() || session.isScanning.get()) return;
    std::vector<SorvelDialog::Item> items;
    for (const auto& file : chosen) {
        SorvelDialog::Item item;
        item.name = qs(UnicodeText::decodedForDisplay(file.name()));
        item.path = qs(UnicodeText::decodedForDisplay(file.url.path));
        items.push_back(item);
    }
    // The files asked about are the ones deleted, whatever the list does meanwhile.
    DialogSheet::present(qs(LargeFilesController::dialogTitle(chosen)), qs(LargeFilesController::dialogSummary(chosen)),
                         qs(LargeFilesController::deletionMessage), items, QStringLiteral("Delete Permanently"),
                         SorvelDialog::Intent::destructive,
                         lifetime_.guard([this, chosen] { deleteSelected(chosen); }));
}

void LargeFilesView::deleteSelected(const std::vector<LargeFileCandidate>& files) {
    services_.telemetry.trackFeatureAction(
        SorvelFeature::explore, TelemetryAction::cleanSelection,
        {{"selected_count", SorvelTelemetryProperty::number(static_cast<std::int64_t>(files.size()))}});
    ScanSession* session = &services_.session;
    // Whatever the engine reported, the folder is read again.
    controller_.deleteFiles(files, [session] { session->rescan(true); });
}

void LargeFilesView::reveal(const LargeFileCandidate& file) { ActionTarget(services_, file.id, file.url).reveal(); }

}  // namespace sorvel
