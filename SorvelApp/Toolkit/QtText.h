// The system's UTF-8 strings as Qt text.
#pragma once

#include <QString>

#include <string_view>

namespace sorvel {

inline QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace sorvel
