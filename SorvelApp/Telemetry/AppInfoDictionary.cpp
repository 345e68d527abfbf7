#include "AppInfoDictionary.h"

#include <QtCore/QFile>

// The dictionary is compiled into a static library: its resource is registered by hand before the first read.
static void initialiseInfoDictionary() { Q_INIT_RESOURCE(InfoDictionary); }

namespace sorvel::AppInfoDictionary {

const PropertyListValue::Dictionary& main() {
    static const PropertyListValue::Dictionary dictionary = [] {
        initialiseInfoDictionary();
        QFile file(QString::fromUtf8(resourcePath.data(), static_cast<qsizetype>(resourcePath.size())));
        if (!file.open(QIODevice::ReadOnly)) return PropertyListValue::Dictionary{};
        const QByteArray bytes = file.readAll();
        const auto value = PropertyListValue::parse(std::string_view(bytes.constData(), bytes.size()));
        const auto* root = value ? value->dictionaryValue() : nullptr;
        return root != nullptr ? *root : PropertyListValue::Dictionary{};
    }();
    return dictionary;
}

}  // namespace sorvel::AppInfoDictionary
