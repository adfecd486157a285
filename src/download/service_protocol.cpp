#include "download/service_protocol.h"

#include <wx/uri.h>
#include <wx/webrequest.h>

#include "download/failure_text.h"

namespace {

constexpr int kHttpNoContent = 204;

}  // namespace

void ServiceProtocol::ComposeLinkRequest(wxWebRequest& request, const wxString& form) {
  // The toolkit's memory storage would hold all of a body, after reserving
  // as much as the answer declares.
  request.SetStorage(wxWebRequest::Storage_None);
  if (form.empty()) return;
  wxURI uri;
  uri.Create(form);
  request.SetData(uri.BuildURI(), "application/x-www-form-urlencoded", wxConvUTF8);
}

ServiceProtocol::Answer ServiceProtocol::Read(const ResponseHead& head) {
  Answer answer;
  if (head.status != kHttpNoContent) {
    answer.failure = failure_text::Status(head);
    return answer;
  }
  answer.offered = true;
  // Decoded as the file's name is, so that the command names the stored file.
  answer.version = FromHeaderBytes(head.header("Version"));
  answer.integrityData = FromHeaderBytes(head.header("Signature"));
  answer.link = head.header("Download-Link");
  if (answer.link.empty()) answer.failure = failure_text::NoLink();
  return answer;
}
