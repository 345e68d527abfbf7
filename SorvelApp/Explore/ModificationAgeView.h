// The "Age map" mode of the Explore screen: the bytes of the folder shown by age as bars, a month grid of
// the last three years, the largest files untouched for over a year, and a sheet per month. It draws the
// summary loader the screen hands it and forwards its requests; the loader outlives it.
#pragma once

#include "SorvelApp/Explore/Logic/ExploreServices.h"
#include "SorvelApp/Explore/Logic/AgeSummaryLoader.h"
#include "SorvelApp/Toolkit/DynamicColor.h"
#include "SorvelApp/Toolkit/Sheets.h"
#include "SorvelApp/Toolkit/View.h"
#include "platform/Lifetime.h"

#include <QtCore/QPointer>

#include <memory>
#include <vector>

class QAbstractButton;

namespace sorvel {

class Box;
class Text;

class ModificationAgeView : public View {
    Q_OBJECT

public:
    ModificationAgeView(const ExploreServices& services, AgeSummaryLoader& loader, QWidget* parent = nullptr);
    ~ModificationAgeView() override;

    static DynamicColor bucketColor(std::size_t index);
    AgeRequest currentRequest() const;
    AgeSummaryLoader& loader() { return loader_; }

    // An "Inspect" button: selects the file; in the month sheet it closes the sheet, elsewhere it asks the
    // Explore screen for Get Info.
    void inspect(const AgeFile& file, bool closingSheet);
    void selectMonth(int monthKey);

    // What a user sees, for tests.
    Text* readingText() const { return reading_; }
    // Label and bytes of each bucket row shown, in order.
    const std::vector<std::pair<Text*, Text*>>& bucketRows() const { return bucketRows_; }
    std::vector<double> barFractions() const;
    QAbstractButton* monthCell(int monthKey) const;
    const std::vector<QAbstractButton*>& inspectButtons() const { return inspectButtons_; }
    SheetWindow* monthSheet() const { return sheet_; }
    QWidget* monthSheetContent() const { return sheetContent_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void update();
    void rebuild();
    void syncSheet();
    void closeSheet();
    QWidget* fileRow(const AgeFile& file, bool closingSheet, std::vector<QAbstractButton*>& buttons);
    QWidget* titleRow(const QString& title, const QString& subtitle);

    ExploreServices services_;
    AgeSummaryLoader& loader_;
    Box* page_ = nullptr;
    QWidget* body_ = nullptr;
    Text* reading_ = nullptr;
    std::vector<std::pair<Text*, Text*>> bucketRows_;
    std::vector<QWidget*> bars_;
    std::map<int, QAbstractButton*> cells_;
    std::vector<QAbstractButton*> inspectButtons_;
    QPointer<SheetWindow> sheet_;
    QWidget* sheetContent_ = nullptr;
    std::optional<int> sheetMonth_;
    // Callbacks handed out reach this view only while it lives.
    Lifetime lifetime_;
};

}  // namespace sorvel
