/*
 * Maps a browser choice and a platform to a download address by testing the OS bits for Linux,
 * then macOS, then Windows.
 */
#include "core/browser_packages.h"

#include <wx/platinfo.h>

#include "build_settings.h"
#include "core/https_address.h"

wxString BrowserPackageUrl(BrowserOption choice, int osId, const std::string& extension,
                           const std::string& archName) {
  const bool yandex = choice == BrowserOption::Yandex;
  if (osId & wxOS_UNIX_LINUX) {
    const bool deb = extension == "deb";
    if (yandex)
      return HttpsAddress(QV_HOST_SITE, deb ? "/get/yandex-browser-corp/linux/amd64/deb"
                                     : "/get/yandex-browser-corp/linux/amd64/rpm");
    // For example, Falkett with the extension "rpm" gives the path /get/falkett/linux/amd64/rpm on
    // QV_HOST_UPDATE.
    return HttpsAddress(QV_HOST_UPDATE, deb ? "/get/falkett/linux/amd64/deb" : "/get/falkett/linux/amd64/rpm");
  }
  if (!(osId & wxOS_MAC)) {
    // The caller must test for the empty address; MasterModel::DownloadBrowser reports it as a
    // failed download.
    if (!(osId & wxOS_WINDOWS)) return wxString();
    return yandex ? HttpsAddress(QV_HOST_YANDEX, "/downloadable_soft/browser/150971/YandexFull.exe")
                  : HttpsAddress(QV_HOST_UPDATE, "/get/falkett/windows/amd64");
  }
  const bool arm = archName == "arm64";
  if (yandex)
    return HttpsAddress(QV_HOST_SITE, arm ? "/get/yandex-browser-corp/macos/arm64"
                                   : "/get/yandex-browser-corp/macos/x86_64");
  return HttpsAddress(QV_HOST_UPDATE, arm ? "/get/falkett/macos/arm64" : "/get/falkett/macos/amd64");
}
