#pragma once
#include <string>

#include <wx/string.h>

#include "core/master_enums.h"

// The oldest installed browser versions that are kept as they are; only the
// first number of each counts.
constexpr char kYandexMinimumVersion[] = "22.9.1";
constexpr char kFalkettMinimumVersion[] = "103.0.5060.134";

// The address of a browser's package for a platform (the OS identifier's
// bits as wxPlatformInfo gives them), or empty when the platform is not
// supported. Linux picks the package by its format ("deb" or any other),
// macOS by its architecture name ("arm64" or any other); every browser other
// than Yandex Browser is Falkett.
wxString BrowserPackageUrl(BrowserOption choice, int osId, const std::string& extension,
                           const std::string& archName);
