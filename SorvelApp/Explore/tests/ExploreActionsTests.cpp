#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QUrl>
#include <unistd.h>
#include <cstdlib>
#include <QtDBus/QDBusConnection>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

#include "SorvelApp/DesignSystem/SorvelControlStyle.h"
#include "SorvelApp/DesignSystem/DialogSheet.h"
#include "SorvelApp/DesignSystem/SorvelDialog.h"
#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/Explore/ActionTarget.h"
#include "SorvelApp/Explore/Logic/ExploreItemActions.h"
#include "SorvelApp/Explore/OutlineView.h"
#include "SorvelApp/Explore/tests/ExploreTestKit.h"
#include "SorvelApp/Session/Logic/tests/ScanSessionTestSupport.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/Scanning/NodeLookup.h"
#include "platform/tests/ScratchFolder.h"

namespace sorvel {
namespace {

using namespace session_testing;

class ExploreActions : public ScannedTreeTest {
protected:
    void SetUp() override {
        writeFile(root + "/docs/report.txt", 3000);
        writeFile(root + "/docs/old/draft.txt", 9000);
        writeFile(root + "/big.bin", 200000);  // larger than docs with its folders on disk
        writeFile(root + "/small.bin", 100);
        session = makeSession(false);
        scan();
    }
    FileURL url(NodeID id) const { return session->store.get()->url(id); }

    // Until the engine and any refresh are done.
    void settleAll() {
        for (int i = 0; i < 3000; ++i) {
            executor.runPending();
            QCoreApplication::processEvents();
            if (!cleanup->busy.get() && !session->isScanning.get() && !session->pendingFolderRefresh() &&
                session->store.get())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        executor.runPending();
    }

    static std::vector<std::pair<QString, bool>> itemsOf(const QMenu& menu) {
        std::vector<std::pair<QString, bool>> items;
        for (QAction* action : menu.actions())
            items.emplace_back(action->isSeparator() ? QStringLiteral("-") : action->text(), action->isEnabled());
        return items;
    }

    explore_testing::ExploreTestKit kit;
    ExploreServices services() { return kit.services(*session, *cleanup, defaults, telemetry); }
};

TEST_F(ExploreActions, MenuEntriesAndTheirEnabledStates) {
    QMenu menu;
    ActionTarget::fillMenu(menu, node("docs"), services());
    const std::vector<std::pair<QString, bool>> folder{{"Open", true},        {"Reveal in Finder", true},
                                                       {"-", true},           {"Get Info", true},
                                                       {"Copy Path", true},   {"-", true},
                                                       {"Look Inside", true}, {"Delete Permanently\u2026", true}};
    EXPECT_EQ(itemsOf(menu), folder);

    ActionTarget::fillMenu(menu, node("big.bin"), services());  // a file: no Look Inside
    EXPECT_EQ(itemsOf(menu).size(), 7u);
    EXPECT_EQ(itemsOf(menu).back(), std::make_pair(QStringLiteral("Delete Permanently\u2026"), true));

    ActionTarget::fillMenu(menu, session->scanRootID.get(), services());  // the scanned folder
    EXPECT_EQ(itemsOf(menu).back(), std::make_pair(QStringLiteral("Delete Permanently\u2026"), false));

    ActionTarget::fillMenu(menu, -1, services());
    EXPECT_TRUE(menu.isEmpty());
    ActionTarget::fillMenu(menu, static_cast<NodeID>(session->store.get()->count()), services());
    EXPECT_TRUE(menu.isEmpty());
}

TEST_F(ExploreActions, CopyPathAndGetInfo) {
    const NodeID id = node("docs/report.txt");
    ActionTarget(services(), id, url(id)).copyPath();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), root + "/docs/report.txt");
}

// Records the URLs the desktop is asked to open.
class OpenedURLs : public QObject {
    Q_OBJECT
public:
    OpenedURLs() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedURLs() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    std::vector<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

// With a session bus but no file manager on it, Reveal opens the parent folder, also when the target that
// asked is gone before the bus answers (as a menu's is).
TEST_F(ExploreActions, RevealFallsBackToTheFolderAfterItsTargetIsGone) {
    if (::access("/usr/bin/dbus-daemon", X_OK) != 0) GTEST_SKIP() << "dbus-daemon is not installed";
    QProcess bus;
    bus.start(QStringLiteral("/usr/bin/dbus-daemon"), {"--session", "--nofork", "--print-address"});
    ASSERT_TRUE(bus.waitForReadyRead(5000));
    const QByteArray address = bus.readLine().trimmed();
    // The session bus is opened once per process, on first use: this test is its first user.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.constData(), 1);
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "this process opened its session bus before the test (run it on its own, as ctest does)";

    // Opens go through Qt, which hands them to the handler below, only where no xdg-open is on the PATH.
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    const testing::ScratchFolder noOpener;
    ::setenv("PATH", noOpener.path().c_str(), 1);
    OpenedURLs opened;
    const NodeID id = node("docs/report.txt");
    {
        auto* target = new ActionTarget(services(), id, url(id));
        target->reveal();
        delete target;
    }
    EXPECT_TRUE(test::waitUntil([&] { return !opened.urls.empty(); }, 5000));
    ::setenv("PATH", path.c_str(), 1);
    ASSERT_EQ(opened.urls.size(), 1u);
    EXPECT_EQ(opened.urls.front().toLocalFile(), QString::fromStdString(root + "/docs"));
    bus.kill();
    bus.waitForFinished();
}

TEST_F(ExploreActions, DeleteConfirmationChecksBeforeAndAfter) {
    const NodeID report = node("docs/report.txt");
    const auto sheet = ExploreItemActions::confirmation(services(), report, url(report));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title, "Permanently delete \u201Creport.txt\u201D?");
    EXPECT_EQ(sheet->action, "Delete Permanently");
    EXPECT_EQ(sheet->intent, DeleteConfirmationSheet::Intent::destructive);
    ASSERT_EQ(sheet->items.size(), 1u);
    EXPECT_EQ(sheet->items[0].path, root + "/docs/report.txt");

    // The scanned folder is refused with the engine's reason.
    const auto rootSheet =
        ExploreItemActions::confirmation(services(), session->scanRootID.get(), url(session->scanRootID.get()));
    ASSERT_TRUE(rootSheet);
    EXPECT_EQ(rootSheet->title, "This item can't be deleted");
    EXPECT_EQ(rootSheet->action, "OK");
    EXPECT_EQ(rootSheet->intent, DeleteConfirmationSheet::Intent::information);

    // A node made for another place, or an id out of range: nothing.
    EXPECT_FALSE(ExploreItemActions::confirmation(services(), report, FileURL(root + "/elsewhere")));
    EXPECT_FALSE(ExploreItemActions::confirmation(services(), -1, url(report)));

    const auto asked = session->store.get();
    ASSERT_TRUE(ExploreItemActions::confirmedRequest(services(), asked, report, url(report)));
    const CleanupRequest request = *ExploreItemActions::confirmedRequest(services(), asked, report, url(report));
    EXPECT_EQ(request.reason, "Explicitly selected in Explore.");
    EXPECT_EQ(request.expected, *asked->identity(report));
    // Freed bytes are recorded: the size shown on disk.
    EXPECT_EQ(request.bytes, asked->aggregatedSize(report, SizeMode::physical));
    EXPECT_GT(request.bytes, 0);
    EXPECT_FALSE(ExploreItemActions::confirmedRequest(services(), asked, session->scanRootID.get(),
                                                      url(session->scanRootID.get())));

    // While the engine is busy nothing is asked or confirmed.
    const auto held = cleanup->beginExternalOperation();
    ASSERT_TRUE(held);
    executor.runPending();
    EXPECT_FALSE(ExploreItemActions::confirmation(services(), report, url(report)));
    EXPECT_FALSE(ExploreItemActions::confirmedRequest(services(), asked, report, url(report)));
    cleanup->endExternalOperation(*held);
    executor.runPending();

    // After a rescan replaced the tree, the same id in the new tree is not deleted.
    session->startScan(FileURL(root, true));
    settle(*session);
    ASSERT_NE(session->store.get(), asked);
    EXPECT_FALSE(ExploreItemActions::confirmedRequest(services(), asked, report, url(report)));
}

TEST_F(ExploreActions, ConfirmedDeletionGoesThroughTheEngineAndTheTreeRefreshes) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    window.activateWindow();
    test::processEvents();

    const NodeID draft = node("docs/old/draft.txt");
    ActionTarget(services(), draft, url(draft)).moveToTrash();
    test::processEvents();
    SorvelDialog* dialog = DialogSheet::activeDialog(&window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->configuration().title, QStringLiteral("Permanently delete \u201Cdraft.txt\u201D?"));
    // A second request while the sheet shows is ignored.
    ActionTarget(services(), draft, url(draft)).moveToTrash();
    EXPECT_EQ(DialogSheet::activeDialog(&window), dialog);

    dialog->confirmButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !DialogSheet::hasActive(&window); }));
    settleAll();
    ASSERT_TRUE(cleanup->lastOutcome.get());
    ASSERT_EQ(cleanup->lastOutcome.get()->entries.size(), 1u);
    EXPECT_EQ(cleanup->lastOutcome.get()->entries[0].status, CleanupStatus::deleted);
    EXPECT_FALSE(fs::exists(root + "/docs/old/draft.txt"));
    ASSERT_TRUE(test::waitUntil(
        [&] {
            settleAll();
            return session->store.get() && !NodeLookup::nodeID(root + "/docs/old/draft.txt", *session->store.get());
        },
        20000));
    EXPECT_TRUE(NodeLookup::nodeID(root + "/docs/report.txt", *session->store.get()));
}

TEST_F(ExploreActions, OutlineListsTheFolderShownAndFollowsTheSelection) {
    OutlineView outline(services(), {});
    outline.resize(700, 400);
    outline.show();
    test::processEvents();
    OutlineModel* model = outline.model();
    ASSERT_EQ(model->rowCount(), 1);
    const QModelIndex top = model->index(0, 0);
    EXPECT_EQ(model->nodeID(top), session->scanRootID.get());
    EXPECT_TRUE(outline.treeView()->isExpanded(top));
    // Largest first.
    std::vector<QString> names;
    for (int row = 0; row < model->rowCount(top); ++row) names.push_back(model->index(row, 0, top).data().toString());
    EXPECT_EQ(names, (std::vector<QString>{"big.bin", "docs", "small.bin"}));
    // The closed folder has built no rows.
    const QModelIndex docs = model->indexOf(node("docs"));
    EXPECT_FALSE(outline.treeView()->isExpanded(docs));

    // Selecting deep in the session opens the way there; nothing is echoed back.
    const NodeID draft = node("docs/old/draft.txt");
    session->navigation.select(draft);
    test::processEvents();
    EXPECT_TRUE(outline.treeView()->isExpanded(model->indexOf(node("docs/old"))));
    EXPECT_EQ(model->nodeID(outline.treeView()->selectionModel()->selectedRows().value(0)), draft);

    // A filter and a sort change keep the opened folders.
    auto filter = std::make_shared<NodeIDSet>(session->store.get()->count());
    for (NodeID id : {session->scanRootID.get(), node("docs"), node("docs/old"), draft}) filter->insert(id);
    outline.setVisibleIDs(filter);
    outline.setSortKey(OutlineSortKey::name);
    EXPECT_TRUE(outline.treeView()->isExpanded(model->indexOf(node("docs/old"))));
    EXPECT_EQ(model->rowCount(model->index(0, 0)), 1);
    outline.setVisibleIDs(nullptr);
    EXPECT_TRUE(outline.treeView()->isExpanded(model->indexOf(node("docs"))));
    EXPECT_EQ(model->index(0, 0, model->index(0, 0)).data().toString(), QStringLiteral("big.bin"));

    // The share column: the folder shown is 100 %.
    EXPECT_EQ(model->index(0, OutlineModel::percent).data(Qt::ToolTipRole).toString(),
              QStringLiteral("100.0% of the folder shown"));
    EXPECT_EQ(OutlineModel::percentText(0.125), QStringLiteral("12.5%"));
    EXPECT_EQ(OutlineModel::percentText(1.7), QStringLiteral("100.0%"));
    EXPECT_EQ(OutlineView::rowHeight("compact"), 24);
    EXPECT_EQ(OutlineView::rowHeight("other"), 32);
    // A larger text size grows the rows already built, and their text with them.
    EXPECT_EQ(outline.treeView()->rowHeight(), 32);
    Environment::setTextScale(&outline, 1.3);
    EXPECT_EQ(outline.treeView()->rowHeight(), 42);
    EXPECT_GT(outline.treeView()->header()->font().pixelSize(), sorvelFont(11).pixelSize());
    // An appearance switch dresses every stock control again; the column titles keep the larger text.
    SorvelControlStyle::dress(outline.treeView()->header());
    EXPECT_EQ(outline.treeView()->header()->font().pixelSize(),
              sorvelFont(11, std::nullopt, std::nullopt, 1.3).pixelSize());
    Environment::setTextScale(&outline, 1.0);
    EXPECT_EQ(outline.treeView()->rowHeight(), 32);

    // Double-click: a folder is zoomed into.
    outline.activate(node("docs"));
    EXPECT_EQ(session->navigation.treemapRootID.get(), node("docs"));
    EXPECT_EQ(model->nodeID(model->index(0, 0)), session->scanRootID.get());  // this outline shows the scan root
}

}  // namespace
}  // namespace sorvel

#include "ExploreActionsTests.moc"
