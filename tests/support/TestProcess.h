// Runs a program the way a user or another program would, and collects what it printed and its exit code.
#pragma once

#include <string>

namespace testing_support {

struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    unsigned long exitCode = 0;
    unsigned long processId = 0;
    std::string output;  // standard output
    std::string errors;  // standard error
};

// Standard input is empty (closed pipe). The command line is used as given; quote the program when needed.
// On time-out the process is ended and timedOut is set.
ProcessResult RunProgram(const std::string& commandLine,
                         const std::string& workingFolder = "",
                         unsigned timeoutMs = 60000);

std::string Quote(const std::string& argument);

}  // namespace testing_support
