// GBK (code page 936) <-> Unicode, lossless in the GBK -> Unicode -> GBK direction:
// every byte string comes back unchanged, so a file with bytes we do not understand is
// never corrupted by reading it into a widget and writing it out again.
//
//  - bytes are read as code page 936 (0x80 is the euro sign);
//  - a GB18030 four-byte sequence decodes to its character, and a character with no
//    GBK form is encoded as its GB18030 four-byte sequence;
//  - any other byte that decodes as nothing travels as the lone surrogate
//    U+DC80 + (byte - 0x80) and is encoded back as that byte.
#pragma once

#include <string>
#include <string_view>

namespace gbk {

std::u16string ToUtf16(std::string_view gbk);
std::string FromUtf16(std::u16string_view text);

// File names: this machine's file system takes UTF-8 bytes. Escaped bytes (lone
// surrogates) are written as the raw byte, and a name that is not valid UTF-8 reads back
// with its odd bytes escaped, so names round-trip both ways.
std::string ToNativePath(std::string_view gbkPath);
std::string FromNativePath(std::string_view nativePath);

// Length in bytes of the GBK character that starts at text[pos] (1, 2 or 4), never past
// the end of the text.
std::size_t CharLength(std::string_view text, std::size_t pos);

}  // namespace gbk
