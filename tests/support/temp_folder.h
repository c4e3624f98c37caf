// Where the tests make their temporary folders: under $TMPDIR as the user's environment
// says, else /tmp.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

namespace testfs {

// A fresh folder named PREFIX-XXXXXX there, or the empty text when none could be made.
inline std::string MakeTempFolder(std::string_view prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + std::string(prefix) + "-XXXXXX";
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

}  // namespace testfs
