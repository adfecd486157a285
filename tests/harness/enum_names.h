#pragma once
#include <string>

#include "core/master_enums.h"

namespace qvtest {

// The enumerator's name as the code writes it ("Succeeded"), or its number
// when the value has no name.
std::string Name(Stage value);
std::string Name(BrowserOption value);
std::string Name(IntegrityStatus value);
std::string Name(InstallStatus value);

}  // namespace qvtest
