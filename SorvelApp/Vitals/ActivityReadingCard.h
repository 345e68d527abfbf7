// One readings card of the activity screen: title and symbol, the current value, a detail line, the chart of the
// last minute and the history's age and state; built once, updated in place.
#pragma once

#include "SorvelApp/DesignSystem/SorvelCard.h"

#include <optional>
#include <string>
#include <vector>

namespace sorvel {

class ActivitySparkline;
class Text;

class ActivityReadingCard : public SorvelCard {
    Q_OBJECT

public:
    struct Content {
        QString value;
        QString detail;
        std::vector<std::optional<double>> values;
        std::optional<double> ceiling;
        QString age;
        QString state;
    };

    ActivityReadingCard(const QString& title, const std::string& symbol, DynamicColor chartColor,
                        QWidget* parent = nullptr);

    void show(const Content& content);

    Text* number() const { return number_; }
    Text* unit() const { return unit_; }
    Text* detail() const { return detail_; }
    Text* age() const { return age_; }
    Text* state() const { return state_; }
    ActivitySparkline* chart() const { return chart_; }

protected:
    void environmentChanged() override;

private:
    QString title_;
    Text* number_;
    Text* unit_;
    Text* detail_;
    ActivitySparkline* chart_;
    Text* age_;
    Text* state_;
};

}  // namespace sorvel
