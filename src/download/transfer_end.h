#pragma once
#include <wx/string.h>
#include <wx/webrequest.h>

#include "download/response_head.h"

class PartialFile;
class TransferCourse;

// How a request ended, from its event and from what libcurl tells of it,
// and what that means: a break that asking again may mend, or a failure
// and its text.
struct TransferEnd {
  wxWebRequest::State state = wxWebRequest::State_Failed;
  // The transport's own description.
  wxString error;
  ResponseHead head;
  // What a proxy answered to the request for a tunnel, or 0.
  long connectCode = 0;
  bool chainUnverified = false;

  // Whether the event tells that its request ended, however.
  static bool Reached(const wxWebRequestEvent& event);
  static TransferEnd Of(const wxWebRequestEvent& event);

  // Whether a file request broke off in a way that asking again may mend:
  // in the transport or by a stall, after bytes of the file arrived.
  bool BrokeOff(const TransferCourse& course, bool bytesArrived) const;
  // Why the request failed: the downloader's own cause, what the proxy
  // refused (`proxyRefusal`), a file cut short after its headers, or the
  // transport's text.
  wxString Failure(const TransferCourse& course, const wxString& proxyRefusal, const PartialFile* file) const;
};
