// The General tab: Appearance, Menu bar, Reminders and About Sorvel.
#include "SorvelApp/DesignSystem/SorvelBrandLogo.h"
#include "SorvelApp/Shared/DesktopOpening.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelFadeUp.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelPicker.h"
#include "SorvelApp/DesignSystem/SorvelPillButton.h"
#include "SorvelApp/DesignSystem/SorvelSwitchToggle.h"
#include "SorvelApp/DesignSystem/SorvelTimePicker.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/MenuBar/SorvelMenuBarPreferences.h"
#include "SorvelApp/Reminders/Logic/SorvelReminders.h"
#include "SorvelApp/Settings/SettingsBindings.h"
#include "SorvelApp/Settings/SettingsCard.h"
#include "SorvelApp/Settings/Logic/SettingsController.h"
#include "SorvelApp/Settings/SettingsPages.h"
#include "SorvelApp/Settings/Logic/SettingsPresenter.h"
#include "SorvelApp/Telemetry/AppInfoDictionary.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "platform/DateFormatter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace sorvel {

namespace {

// Passes no icon tile, which leaves the row to its heading and trailing controls.
Box* plainRow(const QString& title, const QString& detail, std::initializer_list<QWidget*> trailing) {
    return settingsRow(nullptr, new SettingsRowHeading(title, detail), trailing);
}

// The fade is applied to the whole section, so the header and its card appear together.
void addSection(Box* column, const QString& title, QWidget* card) {
    auto* section = settingsSection(title, card);
    SorvelFadeUp::apply(section);
    column->add(fillWidth(section));
}

// Each control is bound straight to its stored setting through boundPicker or boundSwitch, so this
// card needs no render step of its own. The second string of each option is the value that gets
// stored; if one is changed, a setting saved earlier matches no option and its picker shows
// nothing selected.
QWidget* appearanceCard(SettingsController& c) {
    auto* card = new SettingsCard();
    card->addRow(plainRow(QStringLiteral("Color appearance"), QStringLiteral("Choose the look that feels right."),
                          {boundPicker(c.appearance, QStringLiteral("Color appearance"),
                                       {{QStringLiteral("System"), "system"},
                                        {QStringLiteral("Light"), "light"},
                                        {QStringLiteral("Dark"), "dark"}},
                                       145)}));
    card->addRow(plainRow(QStringLiteral("Text size"),
                          QStringLiteral("Make Sorvel\u2019s text larger. Headings keep their size."),
                          {boundPicker(c.textSize, QStringLiteral("Text size"),
                                       {{QStringLiteral("Standard"), "standard"},
                                        {QStringLiteral("Large"), "large"},
                                        {QStringLiteral("Larger"), "larger"}},
                                       145)}));
    // The switch itself has no label on screen, so the title is given twice: once for the heading
    // and once as the accessible name.
    card->addRow(
        plainRow(QStringLiteral("Show storage in the menu bar"),
                 QStringLiteral("Open the Sorvel monitor for storage, memory, processor and battery readings."),
                 {boundSwitch(c.menuBarMonitor, QStringLiteral("Show storage in the menu bar"))}));
    card->addRow(plainRow(
        QStringLiteral("List density"), QStringLiteral("Space between file rows."),
        {boundPicker(c.density, QStringLiteral("List density"),
                     {{QStringLiteral("Comfortable"), "comfortable"}, {QStringLiteral("Compact"), "compact"}}, 145)}));
    card->addRow(plainRow(QStringLiteral("Reduce animations"),
                          QStringLiteral("Also reduce transitions when macOS Reduce Motion is off."),
                          {boundSwitch(c.reduceAnimations, QStringLiteral("Reduce animations"))}));
    return card;
}

// The menu-bar extra's own preferences view, locked by the monitor switch in Appearance above.
QWidget* menuBarCard(SettingsController& c) {
    auto* card = new SettingsCard();
    card->addRow(new SorvelMenuBarPreferences(c.defaults()));
    return card;
}

// Translates the reminder service's status into the presenter's own enum, which keeps
// SettingsPresenter from depending on the reminders code. off leaves the switch and takes the last
// return, which in the end hides the problem row.
SettingsPresenter::ReminderState reminderState(SorvelReminders::Status status) {
    using State = SettingsPresenter::ReminderState;
    switch (status) {
    case SorvelReminders::Status::scheduled: return State::scheduled;
    case SorvelReminders::Status::denied: return State::denied;
    case SorvelReminders::Status::failed: return State::failed;
    case SorvelReminders::Status::off: break;
    }
    return State::off;
}

// Builds three rows: the switch, the day and time, and a problem notice. User choices go to the
// controller, and what is shown comes back through render, which reads the stored values and the
// reminder status afresh. The callbacks hold the controller by reference, so it has to outlive the
// card.
QWidget* remindersCard(SettingsController& c) {
    auto* card = new SettingsCard();
    auto* toggle = new SorvelSwitchToggle(QStringLiteral("Remind me to scan weekly"), SorvelPalette::violet);
    toggle->hideLabel();
    toggle->setObjectName(QStringLiteral("reminder-switch"));
    // Wired by hand rather than with boundSwitch, because the choice goes through
    // setReminderEnabled instead of directly into the stored value.
    QObject::connect(toggle, &QAbstractButton::toggled, toggle, [&c](bool on) { c.setReminderEnabled(on); });
    card->addRow(plainRow(QStringLiteral("Remind me to scan weekly"),
                          QStringLiteral("A notification reminds you to open Sorvel. It never scans or cleans on its "
                                         "own. Off unless you turn it on."),
                          {toggle}));

    auto* day = new SorvelPicker();
    day->setObjectName(QStringLiteral("reminder-day"));
    day->setAccessibleName(QStringLiteral("Reminder day"));
    // Qt numbers the days from Monday as 1 to Sunday as 7. Stored 1 therefore asks for day 7,
    // stored 2 for day 1 (Monday) and stored 7 for day 6 (Saturday). The stored number is kept as
    // the item's data, and both directions go through it rather than the index.
    for (int weekday = 1; weekday <= 7; ++weekday) {
        // Sunday first, as the stored numbers count.
        day->addItem(QLocale::system().standaloneDayName(weekday == 1 ? 7 : weekday - 1), weekday);
    }
    day->setFixedWidth(120);
    auto* time = new SorvelTimePicker();
    time->setObjectName(QStringLiteral("reminder-time"));
    time->setAccessibleName(QStringLiteral("Reminder time"));
    QObject::connect(day, &QComboBox::activated, day,
                     [day, &c](int index) { c.setReminderDay(day->itemData(index).toInt()); });
    QObject::connect(time, &SorvelTimePicker::timeChosen, time,
                     [&c](int hour, int minute) { c.setReminderTime(hour, minute); });
    auto* pickers = HStack(Qt::AlignVCenter, 8, {day, time});
    // The group is kept, not the inner row, because setRowShown needs it to hide the row together
    // with its divider.
    QWidget* schedule =
        card->addRow(plainRow(QStringLiteral("Day and time"), QStringLiteral("Repeats every week."), {pickers}));

    // The detail starts empty; render fills it from reminderProblem whenever there is something to
    // report.
    auto* problem = new SettingsRowHeading(QStringLiteral("Notifications are off"), {});
    auto* open = new SorvelButton(QStringLiteral("Open Notification Settings"), false);
    QObject::connect(open, &QAbstractButton::clicked, open, [&c, open] {
        // The answer arrives through a callback, and the button may be gone by then. QPointer
        // turns null when the button is destroyed, so the notice is shown only if opening failed
        // and the button still exists.
        c.openLink(std::string(SorvelReminders::notificationSettingsURL), [open = QPointer(open)](bool opened) {
            if (!opened && open)
                DesktopOpening::sayNotOpened(open, DesktopOpening::systemSettingsText(QStringLiteral("Notifications")));
        });
    });
    QWidget* problemRow = card->addRow(settingsRow(nullptr, problem, {open}));

    // The widget pointers are captured by copy, since the local variables end with this function
    // while render lives on in the observer. It sets every part from the current values, so it can
    // run any number of times and after any change.
    const auto render = [=, &c] {
        toggle->setOn(c.weeklyReminder.get());
        card->setRowShown(schedule, c.weeklyReminder.get());
        // The cast gives findData the same int type the items were added with. A number outside 1
        // to 7 finds nothing, and the picker then shows no day.
        day->setCurrentIndex(day->findData(static_cast<int>(c.reminderWeekday.get())));
        time->setTime(static_cast<int>(c.reminderHour.get()), static_cast<int>(c.reminderMinute.get()));
        const auto text = SettingsPresenter::reminderProblem(reminderState(c.reminders().status.get()));
        // Without a problem the detail is cleared, and the next line hides the row.
        problem->detail()->setText(QString::fromStdString(text.value_or("")));
        card->setRowShown(problemRow, text.has_value());
    };
    // The first call fills the card at once; after that render runs on changes. The list below
    // names the five values render reads, so a value newly read there has to be added to it, or
    // the card will go stale.
    render();
    Observe::changes(card, c.weeklyReminder.value, c.reminderWeekday.value, c.reminderHour.value,
                     c.reminderMinute.value, c.reminders().status, render);
    return card;
}

std::string formattedBuildDate(std::chrono::system_clock::time_point date) {
    // Made at the first call and kept, so later calls reuse the same formatter.
    static const DateFormatter formatter(DateFormatter::DateStyle::abbreviated, DateFormatter::TimeStyle::standard,
                                         DateFormatter::Joining::atTime);
    return formatter.string(date);
}

// Collects what buildDetails needs from the running app. The executable's modification time is
// only an offer: it is used when the dictionary has no build date that parses.
std::string currentBuildDetails() {
    std::optional<std::chrono::system_clock::time_point> modified;
    const QFileInfo executable(QCoreApplication::applicationFilePath());
    // If the file cannot be found, modified stays empty, and the line then ends without a Built
    // part unless the dictionary supplies the date.
    if (executable.exists()) {
        modified = std::chrono::system_clock::time_point(
            std::chrono::milliseconds(executable.lastModified().toMSecsSinceEpoch()));
    }
    return SettingsPresenter::buildDetails(AppInfoDictionary::main(), modified, formattedBuildDate);
}

// Needs no controller, as it reads only the app's information dictionary and executable. The title
// row and the build details have different fallbacks without a version: "Sorvel 1.0" above,
// "Sorvel development" below.
QWidget* aboutCard() {
    auto* card = new SettingsCard();
    auto* logo = new SorvelBrandLogo(SorvelBrandLogoStyle::mark, SorvelBrandContrast::automatic, false);
    logo->setFixedSize(30, 30);
    card->addRow(plainRow(QString::fromStdString(SettingsPresenter::aboutTitle(AppInfoDictionary::main())),
                          QStringLiteral("Native Mac storage companion \u00B7 Make room. Keep what matters."), {logo}));
    auto* copy = new SorvelPillButton(QStringLiteral("Copy"), false, true);
    copy->setAccessibleName(QStringLiteral("Copy build details"));
    auto* details =
        new SettingsRowHeading(QStringLiteral("Build details"), QString::fromStdString(currentBuildDetails()));
    // The text is worked out again at each click rather than read from the row. Both use
    // currentBuildDetails, so the copy has the same form as what is shown.
    QObject::connect(copy, &QAbstractButton::clicked, copy, [] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(QString::fromStdString(currentBuildDetails()));
    });
    card->addRow(settingsRow(nullptr, details, {copy}));
    auto* privateLabel = HStack(Qt::AlignVCenter, 4,
                                {new SymbolView("lock.shield", 11, SorvelPalette::violet),
                                 new Text(QStringLiteral("Private"), {.size = 11, .color = SorvelPalette::violet})});
    card->addRow(plainRow(QStringLiteral("On this Mac"),
                          QStringLiteral("Scan summaries and relocation recovery journals stay local."),
                          {privateLabel}));
    return card;
}

}  // namespace

// Adds the same four titles in the same order as SettingsPresenter::sections gives for General;
// keep the two lists in step. The first three cards hold on to the controller through their
// callbacks or its settings, so it must live as long as the page.
void SettingsPages::addGeneral(Box* column, SettingsController& controller) {
    addSection(column, QStringLiteral("Appearance"), appearanceCard(controller));
    addSection(column, QStringLiteral("Menu bar"), menuBarCard(controller));
    addSection(column, QStringLiteral("Reminders"), remindersCard(controller));
    addSection(column, QStringLiteral("About Sorvel"), aboutCard());
}

}  // namespace sorvel
