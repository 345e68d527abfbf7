/*
 * Exercises the Full Disk Access notice and the status label against a scripted permission probe,
 * a harness for defaults and telemetry, and a plain host widget. A test sets the probe's answer
 * and re-probes; the notice follows the store's status together with the stored dismissed flag.
 * Clicks on its buttons are checked through what they leave behind: recorded events, counted
 * settings requests, popovers under the host and the stored default. The label tests need no
 * store, as the status is passed straight to the constructor. The last test renders both views to
 * image files in light and dark.
 */
#include <gtest/gtest.h>

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QVBoxLayout>
#include <QtTest/QTest>

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Shared/SorvelFullDiskAccess.h"
#include "SorvelApp/Shared/SorvelFullDiskAccessNotice.h"
#include "SorvelApp/Shared/SorvelFullDiskAccessStatusLabel.h"
#include "SorvelApp/Telemetry/Logic/tests/TelemetryTestSupport.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Popover.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/tests/AppTestSupport.h"

namespace sorvel {
namespace {

using Status = FullDiskAccessStatus;
constexpr Status allStatuses[] = {Status::granted, Status::notGranted, Status::unknown};

// A store whose probe answers what the test says, whose settings requests are counted.
struct TestAccess {
    // Starts as refused, the one status that presents the notice, so a test that never probes
    // again still gets a visible one.
    Status answer = Status::notGranted;
    int settingsRequests = 0;
    // The probe reads answer through this, and the store probes while it is being made, so answer
    // has to be declared before access. The captured pointer also ties the store to this object's
    // address: a copied TestAccess would still read the original's answer.
    SorvelFullDiskAccess access{[this] { return answer; }};
    TestAccess() {
        // Returning false reports that no settings page opened. The click test later swaps in a
        // handler that returns true.
        access.openPrivacySettings = [this] {
            ++settingsRequests;
            return false;
        };
    }
    // The answer is set first because reprobe() calls the probe, which reads it.
    void probeAs(Status status) {
        answer = status;
        access.reprobe();
    }
};

class FullDiskAccessViews : public ::testing::Test {
protected:
    // Consent is set before a test body runs, since the click test reads its result back from the
    // recorded events.
    FullDiskAccessViews() { harness.telemetry.setConsent(true, false); }

    // The notice in a window of its own, laid out like the shell's slot.
    SorvelFullDiskAccessNotice* makeNotice() {
        // Call this once per test: a widget holds one layout, and a second QVBoxLayout on host
        // would not be installed. The notice is made without a parent; addWidget gives it to host,
        // which deletes it.
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* notice = new SorvelFullDiskAccessNotice(store.access, harness.defaults, harness.telemetry);
        layout->addWidget(notice);
        host.resize(900, 120);
        host.show();
        // Lets the show and layout events run, so that later clicks and size checks meet a laid
        // out widget.
        test::processEvents();
        return notice;
    }

    std::vector<std::string> featureActions() const {
        std::vector<std::string> actions;
        for (const auto& event : harness.analytics.events) {
            // Other events may be recorded alongside, so only feature_action entries count. They
            // become "feature/action", for example "overview/access_settings", with "?" for a
            // value that is not text.
            if (event.name != "feature_action") continue;
            const auto feature = event.properties.at("feature").textValue();
            const auto action = event.properties.at("action").textValue();
            actions.push_back((feature ? *feature : "?") + "/" + (action ? *action : "?"));
        }
        return actions;
    }

    telemetry_testing::TelemetryHarness harness;
    TestAccess store;
    // Declared last so that it is destroyed first: the notice inside it refers to store and
    // harness, which must still exist when it goes.
    QWidget host;
};

TEST_F(FullDiskAccessViews, NoticeShowsOnlyForARefusedPermissionNotDismissed) {
    SorvelFullDiskAccessNotice* notice = makeNotice();
    // Two flags times three statuses make six cases, and just one of them, notGranted with the
    // flag false, expects a visible notice.
    for (bool dismissed : {false, true}) {
        harness.defaults.set(SorvelFullDiskAccessNotice::dismissedKey, PropertyListValue(dismissed));
        for (Status status : allStatuses) {
            SCOPED_TRACE(std::string(rawValue(status)) + (dismissed ? " dismissed" : ""));
            store.probeAs(status);
            const bool shown = status == Status::notGranted && !dismissed;
            // The rule is checked twice: as a static function of its two inputs, and on the live
            // widget that has to reach the same answer from the store and the defaults.
            EXPECT_EQ(SorvelFullDiskAccessNotice::isPresented(status, dismissed), shown);
            // isVisibleTo asks whether the notice would show if host did, so the result does not
            // hang on the state of the host window itself.
            EXPECT_EQ(notice->isVisibleTo(&host), shown);
            // Hidden, it takes no room at all.
            if (!shown) {
                // Zero is reachable only because makeNotice cleared the layout's margins; with
                // margins left in place, the hint would keep their height.
                EXPECT_EQ(host.layout()->sizeHint().height(), 0);
            }
        }
    }
}

TEST_F(FullDiskAccessViews, NoticeRowAndAccessibility) {
    SorvelFullDiskAccessNotice* notice = makeNotice();
    ASSERT_TRUE(notice->isVisibleTo(&host));
    EXPECT_EQ(notice->message()->text(),
              QStringLiteral("Sorvel can\u2019t see some protected folders, so scan results may be incomplete."));
    EXPECT_TRUE(notice->message()->style().wraps);
    EXPECT_EQ(notice->message()->style().size, 12);
    EXPECT_EQ(notice->symbol()->name(), "lock.shield");
    EXPECT_TRUE(Accessibility::isHidden(notice->symbol()));
    EXPECT_EQ(notice->allowButton()->text(), QStringLiteral("Allow access"));
    EXPECT_EQ(notice->dismissButton()->accessibleName(), QStringLiteral("Hide Full Disk Access notice"));
    EXPECT_EQ(notice->dismissButton()->toolTip(),
              QStringLiteral("Hide this notice. Full Disk Access stays available in Settings."));
    EXPECT_EQ(notice->accessibleName(), QStringLiteral("Full Disk Access is off"));
    EXPECT_EQ(notice->row()->backgroundColor(), SorvelPalette::card);
    EXPECT_EQ(notice->row()->borderColor(), SorvelPalette::line);
    EXPECT_EQ(notice->paddingEdges(), (Edges{8, 24, 0, 24}));

    // A narrow window wraps the sentence instead of cutting it.
    host.resize(420, 200);
    test::processEvents();
    EXPECT_EQ(notice->message()->displayedText(), notice->message()->text());
    // The label must be at least as tall as its wrapped text needs at the current width, otherwise
    // the last lines would be clipped even though displayedText is complete.
    EXPECT_GE(notice->message()->height(), notice->message()->heightForWidth(notice->message()->width()));
}

TEST_F(FullDiskAccessViews, AllowAccessRecordsTheActionThenOpensSettingsOrSaysTheyDidNotOpen) {
    SorvelFullDiskAccessNotice* notice = makeNotice();
    // Drops what was recorded while the notice was built, so the exact comparison below sees the
    // click alone.
    harness.analytics.events.clear();
    QTest::mouseClick(notice->allowButton(), Qt::LeftButton);
    EXPECT_EQ(featureActions(), std::vector<std::string>{"overview/access_settings"});
    EXPECT_EQ(store.settingsRequests, 1);
    EXPECT_TRUE(notice->isVisibleTo(&host));  // the permission is not re-probed by the click

    // This desktop has no settings page for it, so the click must not go unanswered.
    const auto notes = host.findChildren<Popover*>();
    // Has to be an ASSERT: front() on an empty list is undefined, so the test must stop here when
    // no note appeared.
    ASSERT_EQ(notes.size(), 1u);
    const auto* message = notes.front()->findChild<Text*>();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text().toStdString(), SorvelFullDiskAccess::notOpenedText);
    // Takes the first note out of host's children. Left there, it would make the final check fail
    // although the second click added nothing.
    delete notes.front();

    // The handler is replaced on the live store after the notice was made, so the notice has to
    // look it up at click time rather than keep the earlier one.
    store.access.openPrivacySettings = [this] {
        ++store.settingsRequests;
        return true;
    };
    QTest::mouseClick(notice->allowButton(), Qt::LeftButton);
    EXPECT_TRUE(host.findChildren<Popover*>().empty());  // no note when they opened
}

TEST_F(FullDiskAccessViews, DismissStoresTheDefaultAndHidesForGood) {
    SorvelFullDiskAccessNotice* notice = makeNotice();
    QTest::mouseClick(notice->dismissButton(), Qt::LeftButton);
    // The key is spelled out instead of using dismissedKey, so renaming the constant's value,
    // which would forget earlier dismissals, fails here.
    EXPECT_TRUE(harness.defaults.boolForKey("fullDiskAccessNoticeDismissed"));
    EXPECT_FALSE(notice->isVisibleTo(&host));
    // A fresh refusal is the status that would normally present the notice, so this shows that the
    // flag wins over it.
    store.probeAs(Status::notGranted);
    EXPECT_FALSE(notice->isVisibleTo(&host));
    // A new notice (the next launch) reads the stored flag.
    SorvelFullDiskAccessNotice next(store.access, harness.defaults, harness.telemetry, &host);
    // next sits on the stack with host as its parent. It is destroyed when the test body ends,
    // before the fixture's host, and leaves host's children then, so it is not deleted twice.
    EXPECT_TRUE(next.isHidden());
}

TEST(FullDiskAccessStatusLabel, TextsSymbolsAndColoursPerStatus) {
    // One row holds what both forms of a status should show: text, symbol, textColor and fill for
    // the label, and the chip fields for the compact form. The text is also the accessible name of
    // both.
    struct Case {
        Status status;
        QString text;
        std::string symbol;
        DynamicColor textColor;
        DynamicColor fill;
        QString chipText;
        SorvelStatusChip::Tone tone;
        std::string chipSymbol;
    };
    const Case cases[] = {
        {Status::granted, "Full Disk Access is on", "checkmark.circle.fill", SorvelPalette::violet,
         SorvelPalette::violetTint, "On", SorvelStatusChip::Tone::ready, "circle.fill"},
        {Status::notGranted, "Full Disk Access is off", "exclamationmark.circle", SorvelPalette::ink,
         SorvelPalette::coralFixed.withOpacity(0.17), "Off", SorvelStatusChip::Tone::attention, "circle.fill"},
        {Status::unknown, "Full Disk Access status unavailable", "questionmark.circle", SorvelPalette::ink,
         SorvelPalette::coralFixed.withOpacity(0.08), "Unknown", SorvelStatusChip::Tone::neutral, "questionmark"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.status)));
        // The second argument picks the form: false builds the label, true the chip. The ASSERT on
        // isChip comes first because the accessors used after it belong to one form.
        SorvelFullDiskAccessStatusLabel label(c.status, false);
        ASSERT_FALSE(label.isChip());
        EXPECT_EQ(label.label()->text(), c.text);
        EXPECT_EQ(label.label()->style().color, c.textColor);
        EXPECT_EQ(label.label()->style().weight, FontWeight::semibold);
        EXPECT_EQ(label.labelSymbol()->name(), c.symbol);
        EXPECT_EQ(label.backgroundColor(), c.fill);
        EXPECT_EQ(label.paddingEdges(), Edges::symmetric(10, 5));
        EXPECT_EQ(label.accessibleName(), c.text);
        // The outer widget already carries the sentence as its accessible name; the inner text is
        // hidden so that a screen reader does not meet it twice.
        EXPECT_TRUE(Accessibility::isHidden(label.label()));

        SorvelFullDiskAccessStatusLabel chip(c.status, true);
        ASSERT_TRUE(chip.isChip());
        EXPECT_EQ(chip.chip()->text()->text(), c.chipText);
        EXPECT_EQ(chip.chip()->symbol()->name(), c.chipSymbol);
        // The Box:: prefix is needed because SorvelStatusChip's own backgroundColor, which takes a
        // tone, hides the inherited one without arguments.
        EXPECT_EQ(chip.chip()->Box::backgroundColor(), SorvelStatusChip::backgroundColor(c.tone));
        // Read out in full, not as the chip's word.
        EXPECT_EQ(chip.accessibleName(), c.text);
        EXPECT_TRUE(Accessibility::isHidden(chip.chip()));
    }
}

TEST_F(FullDiskAccessViews, Screenshots) {
    const QString folder = test::screenshotFolder(QStringLiteral("onboarding"));
    if (folder.isEmpty()) GTEST_SKIP() << "SORVEL_SOURCE_DIR is not set";
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Box page(Box::Axis::vertical, Qt::AlignLeft, 14);
        Environment::setColorScheme(&page, scheme);
        page.background(SorvelPalette::canvas);
        page.padding(Edges{0, 0, 20, 0});
        // The store is never probed with another answer here, so its initial notGranted keeps the
        // notice in the picture.
        page.add(new SorvelFullDiskAccessNotice(store.access, harness.defaults, harness.telemetry));
        for (bool chip : {false, true}) {
            auto* row = HStack(Qt::AlignVCenter, 12, {});
            for (Status status : allStatuses) row->add(new SorvelFullDiskAccessStatusLabel(status, chip));
            row->addSpacer();
            row->padding(Edges{0, 24, 0, 24});
            page.add(row);
        }
        // A first guess at the height: a widget without height-for-width reports -1, and then 200
        // is used.
        page.resize(760, page.heightForWidth(760) > 0 ? page.heightForWidth(760) : 200);
        page.show();
        test::processEvents();
        // Once shown and laid out, the size hint is settled, so the page is fitted to it and the
        // events run again before rendering.
        page.resize(760, page.sizeHint().height());
        test::processEvents();
        const QString name = scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
        // The scheme is part of the name, giving full-disk-access-light.png and
        // full-disk-access-dark.png; a failed save fails the test.
        EXPECT_TRUE(
            test::render(&page).save(folder + QStringLiteral("/full-disk-access-") + name + QStringLiteral(".png")));
    }
}

}  // namespace
}  // namespace sorvel
