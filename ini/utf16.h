// UTF-16 files: a document that starts with the UTF-16LE byte-order mark holds UTF-16 units,
// and the caller's GBK texts are turned into them. Inside ini/ only.
#pragma once

#include <string>
#include <string_view>

#include "doc.h"

namespace ini::parts {

// Whether bytes start with the byte-order mark FF FE, after which a file is UTF-16LE.
inline bool HasUtf16Mark(std::string_view bytes) {
    return bytes.size() >= 2 && Code(bytes[0]) == 0xFF && Code(bytes[1]) == 0xFE;
}

// The document of a file's bytes, which start with the mark; its lines are split.
Doc<char16_t> ParseUtf16(std::string_view bytes);

// The bytes of a UTF-16 file holding the document: the byte-order mark, the text, an odd last byte.
std::string FileBytes(const Doc<char16_t>& doc);

// The caller's GBK text in the document's units.
inline View<char> Units(std::string_view gbk, std::string&) { return gbk; }
View<char16_t> Units(std::string_view gbk, std::u16string& buffer);

}  // namespace ini::parts
