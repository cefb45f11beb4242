#pragma once

// The Linux file dialog: zenity or kdialog, started without a shell.

#include "vstgui/cfileselector.h"

#include <string>
#include <vector>

namespace VSTGUI {
namespace FileSelectorDetail {

// Argument vector of a dialog program for the selector's settings, or empty
// when `program` is not one the selector knows. Exposed for tests.
std::vector<std::string> dialogArguments (const std::string& program, CNewFileSelector::Style style,
                                          const std::string& title,
                                          const std::string& defaultSaveName,
                                          const std::string& initialDirectory);

} // FileSelectorDetail
} // VSTGUI
