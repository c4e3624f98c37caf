// What the module commands share: sending frames while remembering whether every write
// went out, and the end line that replaces a command's success line when one did not.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace programming::detail {

// Sends frames through the link and remembers a failed write, so that the command can
// still run all its steps and then say at its end that not everything went out.
class FrameSender {
public:
    explicit FrameSender(platform::Platform& p) : p_(p) {}
    // Answers whether this frame was written.
    bool Send(std::string_view hexText);
    bool AllWritten() const { return allWritten_; }

private:
    platform::Platform& p_;
    bool allWritten_ = true;
};

// The log line (and erase box text) that stands in place of a command's success line
// when some frame of it could not be written.
const std::string& NotAllSentText();

void AppendLog(platform::Platform& p, const std::string& text);

// Ends a command whose frames did not all go out: the failure line goes to the log, and
// when the log is too full to take it whole, into a box as well, so that the user learns
// of it either way. Throws session::WindowClosed when the window went away meanwhile.
void ReportNotAllSent(platform::Platform& p);

}  // namespace programming::detail
