// The one place where the logic's GBK byte strings become Qt strings and back.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>
#include <string_view>

#include "text/gbk.h"

namespace platform::qt {

inline QString ToQString(std::string_view gbkText) {
    const std::u16string utf16 = gbk::ToUtf16(gbkText);
    return QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()));
}

inline std::string FromQString(const QString& text) {
    return gbk::FromUtf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
}

// File names go through the file system's own bytes, so that a name Qt shows is the name
// the INI code opens.
inline QString PathToQString(std::string_view gbkPath) {
    const std::string native = gbk::ToNativePath(gbkPath);
    return QFile::decodeName(QByteArray(native.data(), static_cast<qsizetype>(native.size())));
}

inline std::string PathFromQString(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    return gbk::FromNativePath(std::string_view(native.constData(), static_cast<std::size_t>(native.size())));
}

}  // namespace platform::qt
