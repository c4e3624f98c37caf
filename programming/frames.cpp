#include "link/hex.h"
#include "text/text.h"
#include "programming/programming.h"

namespace programming {

std::string SequenceBeginFrame() { return "FD66666666AAAAAABF"; }
std::string SequenceEndFrame() { return "FD66666666AAAABBBF"; }

// The area number is one decimal digit, the low half of the fourth command byte; the high
// half tells begin (A), end (B) and erase (F) apart.
std::string AreaBeginFrame(int area) { return "FD66666666AAABA" + text::ToText(area) + "BF"; }
std::string AreaEndFrame(int area) { return "FD66666666AAABB" + text::ToText(area) + "BF"; }
std::string AreaEraseFrame(int area) { return "FD66666666AAABF" + text::ToText(area) + "BF"; }

std::string EntryFrame(int area, int entry, int circuit, int state, const std::string& codeWithoutBlanks) {
    std::string frame = "F7F4" + serial_link::ByteToHexPair(entry);
    if (area == kSceneArea)
        frame += "01" + serial_link::ByteToHexPair(circuit - 1);  // scene "0号" is circuit index 1
    else
        frame += serial_link::ByteToHexPair(circuit) + serial_link::ByteToHexPair(state);
    return frame + codeWithoutBlanks;
}

}  // namespace programming
