/*
 * Scans a real folder and pictures its treemap twice, once light and once dark with colouring by
 * kind. Each pass sets the view's appearance, selection and highlight, renders, and moves the
 * mouse over a tile before the picture is taken, so the picture shows all of these together. It is
 * drawn at scale 2 and saved when the fixture names a folder for it.
 */
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Treemap/tests/TreemapViewFixture.h"
#include "treemap/TreemapNavigation.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace sorvel::test {
namespace {

using TreemapViewScreenshot = TreemapViewFixture;

// The view over a real scanned folder, saved for people to look at.
TEST_F(TreemapViewScreenshot, ScannedFolderInBothAppearances) {
    const QString folder = QStringLiteral("/usr/share/doc");
    if (!QFileInfo(folder).isDir()) GTEST_SKIP() << "no " << folder.toStdString();
    session().applyResult(VolumeScanner(2).scan(FileURL(folder.toStdString(), true), {}), SizeMode::physical, false);
    const NodeStore& store = *session().store.get();
    const NodeID root = session().scanRootID.get();
    const auto children = TreemapNavigation::orderedChildren(root, store, SizeMode::physical);
    // Both passes select the first child, so an empty folder must stop the test here.
    ASSERT_FALSE(children.empty());

    struct Shot {
        QString name;
        ColorScheme scheme;
        bool colorByKind;
    };
    for (const Shot& shot : {Shot{QStringLiteral("treemap-light"), ColorScheme::light, false},
                             Shot{QStringLiteral("treemap-dark-by-kind"), ColorScheme::dark, true}}) {
        SCOPED_TRACE(shot.name.toStdString());
        TreemapView& view = makeView(QSize(900, 600));
        Environment::setColorScheme(&view, shot.scheme);
        view.setColorByKind(shot.colorByKind);
        navigation().selection = children.front();
        // Both passes share the navigation state, so the highlight is set outright each time.
        navigation().highlightedKinds = std::set<std::int32_t>{};
        if (shot.colorByKind) {
            // Highlight the kind of the largest file.
            NodeID largestFile = invalidNodeID;
            // Folders are passed over, and the strict comparison keeps the lowest ID when sizes
            // tie.
            for (NodeID id = 0; id < store.count(); ++id) {
                if (store.isDirectory(id)) continue;
                if (largestFile == invalidNodeID || store.aggregatedSize(id, SizeMode::physical) >
                                                        store.aggregatedSize(largestFile, SizeMode::physical))
                    largestFile = id;
            }
            navigation().highlightedKinds = {store.kind(largestFile)};
        }
        renderNow(view);
        ASSERT_FALSE(view.rendered()->labels.empty());
        if (shot.colorByKind) {
            // Drawing is what asks for the dim overlay, so this picture is thrown away; without
            // the wait, the saved one could lack the dimming.
            render(&view);
            ASSERT_TRUE(waitUntil([&] { return view.dimOverlay().has_value(); }));
        }
        const auto& labels = view.rendered()->labels;
        const TreemapLabel& hovered = labels.size() > 1 ? labels[1] : labels[0];
        sendMouse(view, QEvent::MouseMove,
                  {hovered.rect.x + hovered.rect.width / 2, hovered.rect.y + hovered.rect.height / 2}, Qt::NoButton,
                  Qt::NoButton);
        EXPECT_NE(view.hovered(), invalidNodeID);

        const QImage image = render(&view, 2.0);
        // The view's 900 by 600 points at scale 2.
        EXPECT_EQ(image.size(), QSize(1800, 1200));
        const QString out = screenshotFolder(QStringLiteral("treemap"));
        if (!out.isEmpty()) {
            EXPECT_TRUE(image.save(QDir(out).filePath(shot.name + QStringLiteral(".png"))));
        }
    }
}

}  // namespace
}  // namespace sorvel::test
