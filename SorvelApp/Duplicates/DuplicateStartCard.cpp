/*
 * Builds the card that offers a search and keeps it in step with its controller. The constructor
 * lays out every part once, including the status chip and the scanned-folder row, which come and
 * go later through visibility alone. Clicks go straight to the controller; what they change comes
 * back through refresh(), which the owner has to call because the card observes nothing itself.
 * DuplicateNotes, at the foot of the card, paints its own text, and its size hints and its
 * painting share the same measuring helpers so that layout and drawing agree.
 */
#include "SorvelApp/Duplicates/DuplicateStartCard.h"

#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelMascotView.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelPillButton.h"
#include "SorvelApp/DesignSystem/SorvelStatusChip.h"
#include "SorvelApp/DesignSystem/SorvelSymbols.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Duplicates/Logic/DuplicatesScreenController.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"

#include <QtGui/QPainter>

#include <array>
#include <cmath>

namespace sorvel {

namespace {

// The constructor of DuplicateNotes repeats these words as its accessible name, so change both
// together. The number three is also written out in the loops, the two gaps and the column height
// below.
constexpr std::array<const char*, 3> notes{"Verified with SHA-256", "One copy always stays", "Empty files are ignored"};
constexpr double noteSpacing = 18;
constexpr double markGap = 6;

// Measuring and painting both take their font from here; a different font in either would make
// notes overlap or wrap at the wrong width.
QFont noteFont(double scale) { return sorvelFont(12, std::nullopt, std::nullopt, scale); }

}  // namespace

DuplicateStartCard::DuplicateStartCard(DuplicatesScreenController& controller, QWidget* parent)
    : DuplicateCard(Axis::horizontal, Qt::AlignVCenter, 28, 22, parent), controller_(controller) {
    setObjectName(QStringLiteral("duplicatesStartCard"));
    padding(30);

    auto* question = new Text(QStringLiteral("Where should Sorvel look for copies?"),
                              TextStyle{.size = 22, .weight = FontWeight::semibold, .tracking = -0.2, .wraps = true});
    question->setAccessibleDescription(QStringLiteral("heading"));
    auto* explanation =
        new Text(QStringLiteral("Sorvel compares file contents byte by byte. Looking is read-only — "
                                "nothing is moved or deleted until you pick copies."),
                 TextStyle{.size = 13, .color = SorvelPalette::inkMuted, .wraps = true, .lineSpacing = 3});
    auto* titleBlock = VStack(Qt::AlignLeft, 6, {question, explanation});

    // The chip, the scanned title and the compare button start with empty text and get their words
    // in refresh(), so the card needs one refresh before it is shown.
    chip_ = new SorvelStatusChip(QString(), SorvelStatusChip::Tone::attention, std::string("exclamationmark.circle"));

    // Eliding in the middle keeps both the "Already scanned" lead and the end of a long folder
    // name readable.
    scannedTitle_ = new Text(
        QString(),
        TextStyle{.size = 13, .weight = FontWeight::semibold, .truncates = true, .truncationMode = Qt::ElideMiddle});
    auto* scannedDetail = new Text(QStringLiteral("Compare it for copies without scanning again."),
                                   TextStyle{.size = 12, .color = SorvelPalette::inkMuted, .wraps = true});
    compare_ = new SorvelPillButton(QString(), true, true);
    // The button keeps its whole title; the words beside it wrap instead.
    compare_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(compare_, &QAbstractButton::clicked, this, [this] { controller_.compareCurrentScan(); });
    auto* scannedRow =
        HStack(Qt::AlignVCenter, 12, {fillWidth(VStack(Qt::AlignLeft, 2, {scannedTitle_, scannedDetail})), compare_});
    scannedRow->padding(Edges{12, 16, 12, 16})->background(SorvelPalette::fill, Shape::rounded(14));
    scannedRow_ = scannedRow;

    home_ = new DuplicateChoiceButton(true, QStringLiteral("house"), SorvelPalette::violetTint,
                                      QStringLiteral("Scan your Home folder"),
                                      QStringLiteral("Documents, Downloads, Desktop and more. Recommended."));
    home_->setAccessibleDescription(QStringLiteral("Scans your Home folder, then compares it for copies. Read-only."));
    folder_ = new DuplicateChoiceButton(false, QStringLiteral("folder"), SorvelPalette::fill,
                                        QStringLiteral("Choose a folder…"),
                                        QStringLiteral("A photo library, an external drive or a project folder."));
    folder_->setAccessibleDescription(QStringLiteral("Pick a folder to scan and compare for copies. Read-only."));
    connect(home_, &QAbstractButton::clicked, this, [this] { controller_.scanHome(); });
    connect(folder_, &QAbstractButton::clicked, this, [this] { controller_.chooseFolder(); });
    auto* choices = HStack(Qt::AlignTop, 12, {home_, folder_});

    auto* column = VStack(Qt::AlignLeft, 18, {titleBlock, chip_, scannedRow_, choices, new DuplicateNotes});
    add(fillWidth(column));

    mascot_ = new SorvelMascotView(SorvelMascotPose::reviewFiles, false, false);
    // The mascot goes into the card inside this wrapper, and it is the wrapper that refresh()
    // resizes.
    float_ = new DuplicateFloat(mascot_);
    add(float_);
}

// Reads everything anew from the controller and keeps no state between calls, so it can run after
// any change and in any number.
void DuplicateStartCard::refresh(bool wide, bool active) {
    const std::optional<std::string> status = controller_.statusMessage();
    chip_->setVisible(status.has_value());
    // Without a status the chip keeps its former words, which don't show because it was hidden
    // just above.
    if (status) chip_->text()->setText(qs(*status));

    const std::string scope = controller_.scopeName();
    const bool scanned = controller_.hasScannedTree();
    scannedRow_->setVisible(scanned);
    scannedTitle_->setText(qs("Already scanned: " + scope));
    compare_->setText(qs("Compare " + scope));
    // The button's size is fixed to its hint, and the hint depends on the folder's name, so the
    // layout is told to ask for it again after the title changes.
    compare_->updateGeometry();

    // All three ways to start a search are shut while one runs, so a second can't be started from
    // this card.
    const bool busy = controller_.isBusy();
    compare_->setEnabled(!busy);
    home_->setEnabled(!busy);
    folder_->setEnabled(!busy);

    const int side = wide ? 220 : 170;
    float_->setFixedSize(side, side);
    mascot_->setActive(active);
    mascot_->setShownByOwner(active);
}

DuplicateNotes::DuplicateNotes(QWidget* parent) : View(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(QStringLiteral("Verified with SHA-256, One copy always stays, Empty files are ignored"));
}

// Left as a fraction; the size methods round up at the end, so rounding errors don't add up over
// three lines.
double DuplicateNotes::lineHeight() const { return QFontMetricsF(noteFont(environment().sorvelTextScale)).height(); }

// Mark, gap and text of one note, without the spacing to its neighbour. The index must be 0 to 2;
// it isn't checked.
double DuplicateNotes::noteWidth(int index) const {
    const double scale = environment().sorvelTextScale;
    return SorvelSymbols::side(11, scale) + markGap + QFontMetricsF(noteFont(scale)).horizontalAdvance(notes[index]);
}

// Adds the three notes and the two gaps between them. Notes of 150, 140 and 130 make 420 + 36 =
// 456, so a width of 456 gives a row and 455 gives a column.
bool DuplicateNotes::fitsInRow(int width) const {
    double total = 2 * noteSpacing;
    for (int index = 0; index < 3; ++index) total += noteWidth(index);
    return total <= width;
}

// With a line of 15 a row is 15 high, and a column is 3 * 15 + 2 * 6 = 57. The 6 is the same gap
// paintEvent() leaves between lines.
int DuplicateNotes::heightForWidth(int width) const {
    const double line = lineHeight();
    return int(std::ceil(fitsInRow(width) ? line : 3 * line + 2 * 6));
}

// Asks for the single row; in a narrower place heightForWidth() supplies the taller column.
QSize DuplicateNotes::sizeHint() const {
    double total = 2 * noteSpacing;
    for (int index = 0; index < 3; ++index) total += noteWidth(index);
    return QSize(int(std::ceil(total)), int(std::ceil(lineHeight())));
}

// The narrowest useful shape is the column, as wide as its longest note. The height comes out as
// the column's, because three notes with their gaps never fit in the width of one.
QSize DuplicateNotes::minimumSizeHint() const {
    double widest = 0;
    for (int index = 0; index < 3; ++index) widest = std::max(widest, noteWidth(index));
    return QSize(int(std::ceil(widest)), heightForWidth(int(widest)));
}

// Chooses row or column by the same test as heightForWidth(), so the notes are painted into the
// height that was asked for.
void DuplicateNotes::paintEvent(QPaintEvent*) {
    const EnvironmentValues env = environment();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool row = fitsInRow(width());
    const double line = lineHeight();
    const double side = SorvelSymbols::side(11, env.sorvelTextScale);
    // Rendered once for all three notes, at the screen's pixel ratio so that it stays sharp on
    // dense displays.
    const QImage mark = SorvelSymbols::render("checkmark", side, SorvelPalette::green.resolve(env.colorScheme),
                                              devicePixelRatioF(), FontWeight::bold);
    painter.setFont(noteFont(env.sorvelTextScale));
    painter.setPen(SorvelPalette::inkMuted.resolve(env.colorScheme));
    double x = 0, y = 0;
    for (int index = 0; index < 3; ++index) {
        // Centres the mark on the text line: a mark of 11 in a line of 15 starts 2 below the
        // line's top.
        painter.drawImage(QRectF(x, y + (line - side) / 2, side, side), mark);
        painter.drawText(QRectF(x + side + markGap, y, width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromUtf8(notes[index]));
        if (row) {
            x += noteWidth(index) + noteSpacing;
        } else {
            y += line + 6;
        }
    }
}

}  // namespace sorvel
