#pragma once
#include <wx/filefn.h>
#include <wx/string.h>

#include "download/response_head.h"

class wxWebRequest;

// The download service's protocol: the link request, a form sent with POST,
// and its answer, status 204 with the offer in three headers.
class ServiceProtocol {
 public:
  struct Answer {
    // Whether the service made its offer: its version and verification data
    // count even where no link follows.
    bool offered = false;
    wxString version;
    wxString integrityData;
    wxString link;
    // Why no download follows, or empty.
    wxString failure;
  };

  // The answer is used for its headers alone. Its body, which no good answer
  // has, is read no further than this: one without end would hold the
  // request forever.
  static constexpr wxFileOffset kBodyLimit = 64 * 1024;

  // The form goes as the request's body; nothing of the answer's body is
  // kept.
  static void ComposeLinkRequest(wxWebRequest& request, const wxString& form);
  static Answer Read(const ResponseHead& head);
};
