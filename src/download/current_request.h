#pragma once
#include <functional>

#include <curl/curl.h>
#include <wx/event.h>
#include <wx/string.h>
#include <wx/webrequest.h>

#include "core/liveness.h"
#include "download/desktop_proxy.h"
#include "download/proxy_route.h"

class RequestRelay;

// The downloader's one request at a time, from its making to its end: made
// on the default session with HTTPS alone, the trust store read anew and
// the TLS suites that the host's policy asks for; started through the proxy
// that the environment or, where it names none, the desktop's settings
// name; and reporting through a relay that outlives the owner.
class CurrentRequest {
 public:
  explicit CurrentRequest(wxEvtHandler* owner);
  ~CurrentRequest();
  CurrentRequest(const CurrentRequest&) = delete;
  CurrentRequest& operator=(const CurrentRequest&) = delete;

  // Replaces the current request; false when none can be made, and
  // `failure` says why, or nothing where the toolkit has no session.
  bool Make(const wxString& url, int id, wxString* failure);
  // Starts it through its proxy; `failed` where the proxy cannot be known.
  void Launch(const wxString& url, std::function<void(const wxString&)> failed, std::function<void()> started);
  wxWebRequest& Get() { return request_; }
  CURL* Handle() const;
  bool IsCurrent(const wxWebRequestEvent& event) const;
  bool Running() const;
  // Ends the request; no later event reaches the owner.
  void Drop();
  // Ends a proxy lookup that has not answered yet, and a running request.
  void Cancel();

  // A new run tries Negotiate with the proxy again.
  void NewRun() { withoutNegotiate_ = false; }
  // libcurl tries a proxy's Negotiate first and, where the user holds no
  // ticket, offers the password of the proxy settings neither after it nor
  // on a next try. Where such a proxy refused the tunnel and the settings
  // hold a password, the request may be asked once more, without Negotiate
  // for the rest of the run.
  bool MayAskWithoutNegotiate(const wxWebRequest& request);
  // What the request's proxy refused, naming it, or empty.
  wxString ProxyRefusal(const wxWebRequest& request) const;
  // The proxy as the certificate probe takes it: none where libcurl follows
  // the environment's.
  const ProxyRoute& ProbeRoute() const { return probeRoute_; }

 private:
  void UseProxy(const ProxyRoute& route);
  void AuthenticateToProxy(const ProxyRoute& route);

  // The owner's, which the relay asks; and the current request's, ended
  // whenever the request is replaced or dropped.
  Liveness owner_;
  Liveness requestLiveness_;
  RequestRelay* relay_;
  wxWebRequest request_;
  DesktopProxy proxy_;
  // The request's proxy, as messages name it.
  ProxyRoute route_;
  ProxyRoute probeRoute_;
  bool withoutNegotiate_ = false;
};
