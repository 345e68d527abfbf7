// The result notice's details popover: it grows for the list of what happened instead of squeezing the card's
// sentences, and the list shows as many lines at a larger text size.
#include "SorvelApp/Cleanup/CleanupResultNotice.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include <QtWidgets/QAbstractButton>

#include <gtest/gtest.h>

namespace sorvel {
namespace {

// Six deleted entries of 240,000 bytes each, 1,440,000 in all. The first name is long on purpose.
CleanupOutcome sixDeletedCopies() {
    CleanupOutcome outcome;
    for (const char* name : {"Quarterly report with a rather long name.pdf", "song.mp3", "frame 01.dat", "frame 02.dat",
                             "frame 03.dat", "notes.txt"})
        outcome.entries.push_back({FileURL(std::string("/home/ann/Downloads/") + name), CleanupStatus::deleted,
                                   "Permanently deleted. This cannot be undone.", 240'000});
    return outcome;
}

// Runs at text scales 1.0 and 1.3, each with a fresh window that owns its notice, so nothing
// carries over from one scale to the next.
TEST(CleanupResultNotice, TheDetailsPopoverGrowsForItsListAndKeepsItsSentencesWhole) {
    for (const double scale : {1.0, 1.3}) {
        SCOPED_TRACE(scale);
        QWidget window;
        Environment::setTextScale(&window, scale);
        window.resize(900, 600);
        auto* notice = new CleanupResultNotice(sixDeletedCopies(), {}, &window);
        notice->setGeometry(20, 540, 860, 44);
        window.show();
        test::processEvents();
        notice->showDetails();
        QWidget* popover = notice->detailsPopover();
        ASSERT_NE(popover, nullptr);
        auto* card = popover->findChild<CleanupFeedbackCard*>();
        ASSERT_NE(card, nullptr);
        // Pending layout must settle first, or the closed height would be a passing value and the
        // comparison below would prove nothing.
        test::processEvents();
        const int closed = popover->height();

        card->disclosure()->click();
        test::processEvents();
        EXPECT_GT(popover->height(), closed);
        EXPECT_EQ(card->itemList()->height(), CleanupFeedbackCard::itemListHeight(scale))
            << "the list takes its full height";
        for (const Text* text : card->findChildren<Text*>()) {
            // Hidden texts have no settled height, and those inside the list belong to the list's
            // own area, so only the card's visible sentences count.
            if (!text->isVisible() || card->itemList()->isAncestorOf(text)) continue;
            // A text lower than the height it needs at its present width would have its last lines
            // cut.
            EXPECT_GE(text->height(), text->heightForWidth(text->width())) << text->text().toStdString();
        }
    }
    // Without this, a list height that ignored the scale would still pass the equality check in
    // the loop.
    EXPECT_GT(CleanupFeedbackCard::itemListHeight(1.3), CleanupFeedbackCard::itemListHeight(1.0));
}

}  // namespace
}  // namespace sorvel
