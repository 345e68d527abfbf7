/*
 * Builds the text of the update question and translates the general dialog answers into the
 * prompt's own. It keeps no state: the caller's callback travels inside the closure given to the
 * sheet until an answer comes.
 */
#include "SorvelApp/Updates/SorvelUpdatePrompt.h"

#include "SorvelApp/DesignSystem/DialogSheet.h"

namespace sorvel::SorvelUpdatePrompt {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString utf8Text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

}  // namespace

SorvelDialog::Configuration configuration(std::string_view found, std::string_view running) {
    // With an empty `running` the summary is left out altogether, rather than shown as a sentence
    // without a version.
    return SorvelDialog::Configuration{
        .title = QStringLiteral("Sorvel ") + utf8Text(found) + QStringLiteral(" is available"),
        .summary = running.empty()
                       ? std::nullopt
                       : std::optional(QStringLiteral("You have Sorvel ") + utf8Text(running) + QLatin1Char('.')),
        .message = QStringLiteral("Installing it replaces this copy of Sorvel and restarts it. If a file operation "
                                  "is running, the installation waits until it has finished."),
        .action = QStringLiteral("Install Update"),
        .intent = SorvelDialog::Intent::neutral,
        .cancelTitle = QStringLiteral("Remind Me Later"),
        .alternativeTitle = QStringLiteral("Skip This Version"),
    };
}

bool present(std::string_view found, std::string_view running, std::function<void(Answer)> answered) {
    return DialogSheet::present(configuration(found, running),
                                [answered = std::move(answered)](SorvelDialog::Answer answer) {
                                    // The callback may be empty; the answer is then dropped.
                                    // Otherwise the dialog's cancel button means "remind me
                                    // later", so nothing is stored about the version, and the
                                    // alternative button means "skip".
                                    if (!answered) return;
                                    switch (answer) {
                                    case SorvelDialog::Answer::confirm: answered(Answer::install); break;
                                    case SorvelDialog::Answer::alternative: answered(Answer::skip); break;
                                    case SorvelDialog::Answer::cancel: answered(Answer::remindLater); break;
                                    }
                                });
}

}  // namespace sorvel::SorvelUpdatePrompt
