#include "SorvelApp/DesignSystem/SorvelFont.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>

#include <algorithm>
#include <cmath>

// Outside any namespace, as Qt's resource initialiser requires.
static void initialiseTabularFonts() { Q_INIT_RESOURCE(tabular_fonts); }

namespace sorvel {

double sorvelFontSize(double size, double scale) {
    const double p = std::max(size, 11.0);
    if (p >= 20.0) return p;
    // std::round rounds halves away from zero.
    const double scaled = std::round(p * std::max(scale, 1.0));
    return scaled >= 20.0 ? 20.0 : scaled;
}

QString sorvelFontFamily() {
    static const QString family = [] {
        const QString inter = QStringLiteral("Inter");
        if (QFontDatabase::families().contains(inter)) return inter;
        return QGuiApplication::font().family();
    }();
    return family;
}

QString sorvelTabularFontFamily() {
    static const QString family = [] {
        initialiseTabularFonts();
        QString registered;
        for (const char* weight : {"Regular", "Medium", "SemiBold", "Bold"}) {
            const int id = QFontDatabase::addApplicationFont(
                QStringLiteral(":/fonts/SorvelTabular-%1.otf").arg(QLatin1String(weight)));
            if (id >= 0 && registered.isEmpty()) registered = QFontDatabase::applicationFontFamilies(id).value(0);
        }
        return registered.isEmpty() ? sorvelFontFamily() : registered;
    }();
    return family;
}

QFont sorvelFont(double size, std::optional<FontWeight> weight, std::optional<FontDesign> design, double scale) {
    QFont font;
    const FontDesign chosenDesign = design.value_or(FontDesign::standard);
    if (chosenDesign == FontDesign::monospaced) {
        font.setFamily(sorvelTabularFontFamily());
    } else if (chosenDesign == FontDesign::code) {
        font.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
    } else {
        font.setFamily(sorvelFontFamily());
    }
    font.setStyleStrategy(QFont::PreferAntialias);
    // Sizes are in points of the layout, which are the widgets' own units.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(sorvelFontSize(size, scale)))));
    switch (weight.value_or(FontWeight::regular)) {
    case FontWeight::regular: font.setWeight(QFont::Normal); break;
    case FontWeight::medium: font.setWeight(QFont::Medium); break;
    case FontWeight::semibold: font.setWeight(QFont::DemiBold); break;
    case FontWeight::bold: font.setWeight(QFont::Bold); break;
    case FontWeight::heavy: font.setWeight(QFont::ExtraBold); break;
    }
    return font;
}

}  // namespace sorvel
