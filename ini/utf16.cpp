// UTF-16LE files: their bytes in and out, and the caller's GBK texts in their units.
#include "utf16.h"

#include <bit>

#include "text/gbk.h"

namespace ini::parts {

Doc<char16_t> ParseUtf16(std::string_view bytes) {
    Doc<char16_t> doc;
    // Skips the two-byte mark, so bytes must hold it (HasUtf16Mark); 7 bytes give (7 - 2) / 2 = 2
    // units and one byte left over.
    const std::size_t units = (bytes.size() - 2) / 2;
    doc.text.resize(units);
    // Each unit is little-endian: the first byte of a pair is its low byte.
    for (std::size_t i = 0; i < units; ++i)
        doc.text[i] = static_cast<char16_t>(Code(bytes[2 + 2 * i]) | (Code(bytes[3 + 2 * i]) << 8));
    // An odd last byte is kept as the tail, so FileBytes can write it back unchanged.
    if ((bytes.size() - 2) % 2 != 0) doc.tail.assign(1, bytes.back());
    doc.Split();
    return doc;
}

std::string FileBytes(const Doc<char16_t>& doc) {
    const std::u16string& text = doc.text;
    std::string out;
    out.reserve(2 + text.size() * 2 + doc.tail.size());
    out += "\xFF\xFE";
    // On a little-endian machine the units' memory already is the file's byte order.
    if constexpr (std::endian::native == std::endian::little) {
        out.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    } else {
        for (char16_t u : text) {
            out.push_back(static_cast<char>(u & 0xFF));
            out.push_back(static_cast<char>(u >> 8));
        }
    }
    out += doc.tail;
    return out;
}

// The returned view points into buffer, so it is valid only while buffer lives and is not changed.
View<char16_t> Units(std::string_view gbk, std::u16string& buffer) {
    buffer = gbk::ToUtf16(gbk);
    return buffer;
}

}  // namespace ini::parts
