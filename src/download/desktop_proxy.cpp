#include "download/desktop_proxy.h"

#include <stdlib.h>

#include <memory>

#include <gio/gio.h>
#include <wx/intl.h>
#include <wx/utils.h>

struct DesktopProxy::Lookup {
  DesktopProxy* owner;
  // Dead once the owner has dropped the lookup, or is gone.
  Liveness::Token alive;
  Answer answer;
  GCancellable* cancellable = g_cancellable_new();

  ~Lookup() { g_object_unref(cancellable); }
};

namespace {

// The first of the resolver's proxies, which libcurl can take alone.
std::optional<ProxyRoute> FirstRoute(char** proxies, wxString* error) {
  std::optional<ProxyRoute> route = ProxyRoute::FromAddress(proxies[0]);
  // The address itself is not shown: it may carry a password.
  if (!route) *error = _("The desktop's proxy settings name a proxy that cannot be used.");
  return route;
}

}  // namespace

DesktopProxy::~DesktopProxy() { Drop(); }

void DesktopProxy::Ask(const wxString& url, Answer answer) {
  Drop();
  pending_ = new Lookup{this, liveness_.Take(), std::move(answer)};
  g_proxy_resolver_lookup_async(g_proxy_resolver_get_default(), url.utf8_str(), pending_->cancellable,
                                &DesktopProxy::OnLookedUp, pending_);
  deadlineTimer_.StartOnce(static_cast<int>(deadline_.count()));
}

void DesktopProxy::Cancel() {
  if (pending_ == nullptr) return;
  // The answer to a cancel is that it was cancelled, not that time ran out.
  deadlineTimer_.Stop();
  g_cancellable_cancel(pending_->cancellable);
}

void DesktopProxy::Drop() {
  deadlineTimer_.Stop();
  if (pending_ == nullptr) return;
  // The lookup lives on until GLib calls back; it then finds its token dead.
  liveness_.End();
  g_cancellable_cancel(pending_->cancellable);
  pending_ = nullptr;
}

void DesktopProxy::OnDeadline() {
  if (pending_ == nullptr) return;
  const Answer answer = std::move(pending_->answer);
  Drop();
  answer(std::nullopt,
         wxString::Format(_("The desktop's proxy settings gave no answer within %lld seconds."),
                          static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(deadline_).count())));
}

std::optional<ProxyRoute> DesktopProxy::EnvironmentProxy() {
  // The variables libcurl reads for an HTTPS address, in its order.
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    const char* value = getenv(name);
    if (value == nullptr || *value == '\0') continue;
    return ProxyRoute::FromAddress(value).value_or(ProxyRoute());
  }
  return std::nullopt;
}

void DesktopProxy::OnLookedUp(GObject* resolver, GAsyncResult* result, void* data) {
  std::unique_ptr<Lookup> lookup(static_cast<Lookup*>(data));
  GError* failure = nullptr;
  std::unique_ptr<char*, decltype(&g_strfreev)> proxies(
      g_proxy_resolver_lookup_finish(G_PROXY_RESOLVER(resolver), result, &failure), g_strfreev);
  if (!lookup->alive.IsAlive()) {
    g_clear_error(&failure);
    return;
  }
  lookup->owner->deadlineTimer_.Stop();
  lookup->owner->pending_ = nullptr;
  std::optional<ProxyRoute> route;
  wxString error;
  if (proxies && proxies.get()[0] != nullptr) {
    route = FirstRoute(proxies.get(), &error);
  } else if (!g_error_matches(failure, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    error = wxString::Format(_("The desktop's proxy settings could not be read: %s"),
                             wxString::FromUTF8(failure != nullptr ? failure->message : ""));
  }
  g_clear_error(&failure);
  // The answer may ask anew or destroy the owner: nothing of this lookup is
  // used after it.
  const Answer answer = std::move(lookup->answer);
  lookup.reset();
  answer(std::move(route), error);
}
