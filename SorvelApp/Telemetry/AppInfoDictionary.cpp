#include "AppInfoDictionary.h"

#include <QtCore/QFile>

namespace sorvel::AppInfoDictionary {

const PropertyListValue::Dictionary& main() {
    static const PropertyListValue::Dictionary dictionary = [] {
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
