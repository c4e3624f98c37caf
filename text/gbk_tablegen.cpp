// Builds the codec's tables from the C library's GBK and GB18030 converters and prints
// them as C++ source, so that the tool pays nothing for them when it starts.
//
//   gbk_tablegen OUTPUT.cpp
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "text/gbk_layout.h"

namespace {

using namespace gbk::layout;

// One BMP character out of `bytes`, or 0 when the converter does not take exactly them.
class Decoder {
public:
    explicit Decoder(const char* charset) : cd_(iconv_open("UTF-16LE", charset)) {}
    ~Decoder() {
        if (valid()) iconv_close(cd_);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    // iconv_open's failure value is (iconv_t)-1.
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }  // NOLINT(performance-no-int-to-ptr)

    char16_t Decode(const char* bytes, std::size_t size) {
        if (!valid()) return 0;
        char in[4];
        for (std::size_t i = 0; i < size; ++i) in[i] = bytes[i];
        char out[8];
        char* ip = in;
        char* op = out;
        std::size_t il = size;
        std::size_t ol = sizeof out;
        std::size_t r = iconv(cd_, &ip, &il, &op, &ol);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (r == static_cast<std::size_t>(-1) || il != 0 || sizeof out - ol != 2) return 0;
        return static_cast<char16_t>(static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
    }

private:
    iconv_t cd_;
};

// Many sequences of `length` bytes each, decoded in as few converter calls as possible
// (one call per character made start-up pay for 90 000 of them): out[i] is the BMP
// character of sequence i, or 0. Where the converter does not keep to one character per
// sequence, the rest is decoded one sequence at a time.
class RunDecoder {
public:
    explicit RunDecoder(const char* charset) : cd_(iconv_open("UTF-32LE", charset)), single_(charset) {}
    ~RunDecoder() {
        if (valid()) iconv_close(cd_);
    }
    RunDecoder(const RunDecoder&) = delete;
    RunDecoder& operator=(const RunDecoder&) = delete;

    void Decode(const std::string& in, std::size_t length, char16_t* out) {
        const std::size_t count = in.size() / length;
        std::size_t done = 0;
        if (valid()) {
            std::vector<std::uint32_t> units(count);
            while (done < count) {
                char* ip = const_cast<char*>(in.data()) + done * length;
                std::size_t il = (count - done) * length;
                char* op = reinterpret_cast<char*>(units.data() + done);
                std::size_t ol = (count - done) * sizeof(std::uint32_t);
                const std::size_t r = iconv(cd_, &ip, &il, &op, &ol);
                const std::size_t consumed = static_cast<std::size_t>(ip - in.data());
                const std::size_t produced = static_cast<std::size_t>(op - reinterpret_cast<char*>(units.data()));
                if (consumed % length != 0 || produced != consumed / length * sizeof(std::uint32_t)) break;
                for (std::size_t i = done; i < consumed / length; ++i)
                    out[i] = units[i] < 0x10000 ? static_cast<char16_t>(units[i]) : u'\0';
                done = consumed / length;
                if (r != static_cast<std::size_t>(-1)) break;
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
                if (errno != EILSEQ && errno != EINVAL) break;
                out[done++] = 0;  // the sequence the converter stopped at is no character
            }
        }
        for (; done < count; ++done) out[done] = single_.Decode(in.data() + done * length, length);
    }

private:
    // iconv_open's failure value is (iconv_t)-1.
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }  // NOLINT(performance-no-int-to-ptr)
    iconv_t cd_;
    Decoder single_;
};

struct Tables {
    // Pairs by (lead - 0x81) * 256 + trail; 0 where the pair is not a character of ours.
    std::vector<char16_t> pair = std::vector<char16_t>(kPairSlots, 0);
    // BMP four-byte sequences by linear index.
    std::vector<char16_t> four = std::vector<char16_t>(kFourByteBmpCount, 0);
    // BMP character -> code (see AppendCode).
    std::vector<std::uint32_t> code = std::vector<std::uint32_t>(0x10000, 0);

    Tables() {
        std::vector<char16_t> gbkPair(pair.size(), 0);
        std::vector<char16_t> gb18030Pair(pair.size(), 0);
        {
            // Every lead and trail byte of a pair, the lead's 256 slots in order.
            std::string pairs;
            pairs.reserve(pair.size() * 2);
            for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
                for (unsigned trail = 0; trail < 256; ++trail) {
                    const bool real = trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
                    // A slot that is no pair holds the lead's first pair, so that every slot
                    // is one character or one failure; its result is thrown away.
                    pairs.push_back(static_cast<char>(lead));
                    pairs.push_back(static_cast<char>(real ? trail : 0x40));
                }
            }
            RunDecoder("GBK").Decode(pairs, 2, gbkPair.data());
            RunDecoder("GB18030").Decode(pairs, 2, gb18030Pair.data());
            for (std::size_t index = 0; index < pair.size(); ++index) {
                if (!IsTrail(static_cast<unsigned char>(index % 256))) gbkPair[index] = gb18030Pair[index] = 0;
            }
        }

        // Code page 936 first: 0x80 is the euro sign whatever the converter makes of it.
        code[0x20AC] = 0x80;
        for (std::size_t index = 0; index < pair.size(); ++index) {
            const char16_t c = gbkPair[index];
            if (c != 0 && code[c] == 0)
                code[c] = static_cast<std::uint32_t>(((index / 256 + 0x81) << 8) | (index % 256));
        }
        // A character GBK lacks is written in its GB18030 form: a pair where GB18030 has one
        // (GBK leaves holes GB18030 filled), otherwise four bytes.
        for (std::size_t index = 0; index < pair.size(); ++index) {
            char16_t c = gb18030Pair[index];
            if (gbkPair[index] == 0 && c != 0 && code[c] == 0)
                code[c] = static_cast<std::uint32_t>(((index / 256 + 0x81) << 8) | (index % 256));
        }
        {
            std::string sequences;
            sequences.reserve(std::size_t{kFourByteBmpCount} * 4);
            for (std::uint32_t linear = 0; linear < kFourByteBmpCount; ++linear) {
                const std::uint32_t packed = FourBytePacked(linear);
                sequences.push_back(static_cast<char>(packed >> 24));
                sequences.push_back(static_cast<char>((packed >> 16) & 0xFF));
                sequences.push_back(static_cast<char>((packed >> 8) & 0xFF));
                sequences.push_back(static_cast<char>(packed & 0xFF));
            }
            RunDecoder("GB18030").Decode(sequences, 4, four.data());
        }
        for (std::uint32_t linear = 0; linear < kFourByteBmpCount; ++linear) {
            const char16_t c = four[linear];
            if (c != 0 && code[c] == 0) code[c] = FourBytePacked(linear);
        }
        // Surrogates are never characters here: lone ones are our escapes.
        for (std::uint32_t c = 0xD800; c < 0xE000; ++c) code[c] = 0;
        for (std::uint32_t c = 0; c < 0x80; ++c) code[c] = c;

        // Decode only what encodes back to the same bytes; the rest is escaped, so that
        // decoding and encoding again never changes a byte.
        for (std::size_t index = 0; index < pair.size(); ++index) {
            char16_t c = gbkPair[index] != 0 ? gbkPair[index] : gb18030Pair[index];
            if (c != 0 && code[c] == ((index / 256 + 0x81) << 8 | (index % 256))) pair[index] = c;
        }
        for (std::uint32_t linear = 0; linear < kFourByteBmpCount; ++linear) {
            char16_t c = four[linear];
            if (c != 0 && code[c] != FourBytePacked(linear)) four[linear] = 0;
        }
    }
};

bool Print(const char* path, const Tables& t) {
    std::FILE* f = std::fopen(path, "w");
    if (!f) return false;
    std::fprintf(f, "// Made by gbk_tablegen when the tool was built; do not edit.\n");
    std::fprintf(f, "#include \"text/gbk_layout.h\"\n\nnamespace gbk::layout {\n");
    auto array = [&](const char* name, const std::vector<char16_t>& v) {
        std::fprintf(f, "\nconst char16_t %s[%zu] = {", name, v.size());
        for (std::size_t i = 0; i < v.size(); ++i) std::fprintf(f, "%s0x%X,", i % 16 ? "" : "\n", unsigned(v[i]));
        std::fprintf(f, "\n};\n");
    };
    array("kPairs", t.pair);
    array("kFourBytes", t.four);
    std::fprintf(f, "\n}  // namespace gbk::layout\n");
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gbk_tablegen OUTPUT.cpp\n");
        return 2;
    }
    const Tables tables;
    if (!Print(argv[1], tables)) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
