#include "LauncherAlertBox.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>

namespace sorvel::LauncherAlertBox {

void show(const LauncherAlert& alert) {
    QMessageBox box;
    box.setIcon(QMessageBox::Information);
    box.setText(QString::fromStdString(alert.title));
    box.setInformativeText(QString::fromStdString(alert.message));
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    // Names come from the moved app's Info.plist: shown as written, never read as markup.
    for (auto* label : box.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

}  // namespace sorvel::LauncherAlertBox
