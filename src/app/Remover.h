// The remover ("/UNINSTALL"): confirmation, the removal list, the self-removal batch file and the completion box.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/RemovalList.h"
#include "forms/MessageDialog.h"

namespace app {

// The remover's seven texts as read from the registry (defaults where a value is missing).
struct RemoverTexts {
    std::string confirmationInfo;
    std::string confirmationTitle;
    std::string confirmationYes;
    std::string confirmationNo;
    std::string successInfo;
    std::string successTitle;
    std::string successOk;
};

// Reads HKEY_CURRENT_USER\Software\Orvanta\<section> (creating Software\Orvanta when it is missing).
RemoverTexts ReadRemoverTexts(const std::string& section);

struct RemoverEnvironment {
    std::string exePath;                                           // the executable the batch file deletes
    forms::MessageDialogFunction showDialog;                       // shows the two message boxes
    std::function<void(const std::string& batchPath)> startBatch;  // starts the batch file hidden
    bool scheduleFolderRemoval = true;  // delete the program's folder at the next restart (NT family)
};

// The environment of the running program: its own path, real message boxes, a hidden command processor.
RemoverEnvironment DefaultRemoverEnvironment();

// Carries out one action; failures are ignored.
void PerformRemovalAction(const RemovalAction& action);

// Runs the remover for the program's command line (its mode is the remover). Returns when the program is to end. A list
// file that cannot be read or a batch file that cannot be written throws std::runtime_error with the report's text.
void RunRemover(const CommandLine& commandLine, const RemoverEnvironment& environment);

// Writes the batch file next to the executable and returns its path; throws when it cannot be written.
std::string WriteSelfRemovalBatch(const std::string& exePath);

}  // namespace app
