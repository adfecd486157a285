/*
 * Takes one web request from its making to its end. Make builds and restricts the request and must
 * come before Launch, which settles the proxy and then starts it. The proxy answer may arrive long
 * after it was asked for, so each request has its own liveness token, and an answer whose token
 * has ended is ignored. The proxy found on the way is kept for failure messages and for the
 * certificate probe.
 */
#include "download/current_request.h"

#include <utility>

#include "download/curl_info.h"
#include "download/curl_options.h"
#include "download/failure_text.h"
#include "download/request_relay.h"
#include "download/response_head.h"

CurrentRequest::CurrentRequest(wxEvtHandler* owner) : relay_(new RequestRelay(owner, owner_.Take())) {}

CurrentRequest::~CurrentRequest() {
  // From here on, nothing that outlives the owner calls it.
  owner_.End();
  // Read before the cancel, which may change the state: the relay is told whether a request was
  // running when the owner went.
  const bool running = Running();
  if (running) request_.Cancel();
  relay_->Release(running);
}

bool CurrentRequest::Make(const wxString& url, int id, wxString* failure) {
  route_ = ProxyRoute();
  probeRoute_ = ProxyRoute();
  // A refused address leaves the previous request and its token in place; only the two routes are
  // already cleared.
  if (!IsHttps(url)) {
    *failure = failure_text::NotHttps(url);
    return false;
  }
  requestLiveness_.End();
  request_ = wxWebSession::GetDefault().CreateRequest(relay_, url, id);
  if (!request_.IsOk()) return false;
  ReadTrustStoreAnew(Handle());
  GuardCurlSuites(Handle());
  if (RestrictToHttps(Handle())) return true;
  *failure = failure_text::NotLimitedToHttps();
  return false;
}

void CurrentRequest::Launch(const wxString& url, std::function<void(const wxString&)> failed,
                            std::function<void()> started) {
  // CURLOPT_PROXY stays unset on this path, because libcurl reads the same variables itself, and
  // probeRoute_ stays blank. Here `started` runs before Launch returns; after a desktop lookup it
  // runs later.
  if (const std::optional<ProxyRoute> route = DesktopProxy::EnvironmentProxy()) {
    AuthenticateToProxy(*route);
    request_.Start();
    return started();
  }
  // An answer that comes after its request was replaced or ended is not
  // for it.
  proxy_.Ask(url, [this, request = requestLiveness_.Take(), failed = std::move(failed),
                   started = std::move(started)](std::optional<ProxyRoute> route, const wxString& error) {
    if (!request.IsAlive()) return;
    if (!route) return failed(error);
    UseProxy(*route);
    request_.Start();
    started();
  });
}

void CurrentRequest::UseProxy(const ProxyRoute& route) {
  // Nothing is set for a route without an address: route_ stays blank as Make left it, so
  // ProxyRefusal has no proxy to name.
  if (route.url.empty()) return;
  probeRoute_ = route;
  SetCurlOption(Handle(), CURLOPT_PROXY, route.url.c_str());
  AuthenticateToProxy(route);
}

// Names the proxy for messages, and lets libcurl answer what it asks.
void CurrentRequest::AuthenticateToProxy(const ProxyRoute& route) {
  route_ = route;
  AnswerProxyAuthentication(Handle(), route, !withoutNegotiate_);
}

CURL* CurrentRequest::Handle() const { return curl_info::Handle(request_); }

bool CurrentRequest::IsCurrent(const wxWebRequestEvent& event) const {
  return request_.IsOk() && event.GetRequest().GetNativeHandle() == request_.GetNativeHandle();
}

bool CurrentRequest::Running() const {
  return request_.IsOk() && request_.GetState() == wxWebRequest::State_Active;
}

void CurrentRequest::Drop() {
  // Without this, a proxy answer still on its way would pass its check and start the empty request
  // set below.
  requestLiveness_.End();
  request_ = wxWebRequest();
}

void CurrentRequest::Cancel() {
  proxy_.Cancel();
  if (Running()) request_.Cancel();
}

bool CurrentRequest::MayAskWithoutNegotiate(const wxWebRequest& request) {
  const bool refused = curl_info::ConnectCode(request) == 407;
  // The flag makes this true at most once per run, so a proxy that keeps answering 407 cannot
  // cause an endless loop. The next Launch reads it in AuthenticateToProxy.
  if (withoutNegotiate_ || route_.user.empty() || !curl_info::ProxyOffersNegotiate(request) || !refused) return false;
  withoutNegotiate_ = true;
  return true;
}

wxString CurrentRequest::ProxyRefusal(const wxWebRequest& request) const {
  return failure_text::ProxyRefusal(route_.host, curl_info::ConnectCode(request), !route_.user.empty(),
                                    curl_info::ProxyOffersNegotiate(request));
}
