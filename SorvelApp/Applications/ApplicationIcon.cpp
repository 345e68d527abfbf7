/*
 * Asks one icon provider, built on the first call and kept for later ones, for the path's pixmap.
 */
#include "SorvelApp/Applications/ApplicationIcon.h"

#include "SorvelApp/Toolkit/QtText.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QFileIconProvider>

namespace sorvel {

QPixmap applicationIcon(const std::string& path, int size) {
    static QFileIconProvider provider;
    return provider.icon(QFileInfo(qs(path))).pixmap(size, size);
}

}  // namespace sorvel
