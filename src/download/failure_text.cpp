/*
 * Words the failures of a download as translated sentences for the user. Some functions choose
 * among wordings by status code and flags, where the order of the tests matters; the others fill a
 * path, size or time into a fixed sentence. Transport and ProxyRefusal can return an empty string,
 * which means that they have nothing to tell.
 */
#include "download/failure_text.h"

#include <wx/intl.h>
#include <wx/uri.h>

#include "core/outside_text.h"

namespace failure_text {

wxString NotHttps(const wxString& url) {
  // The address is inserted as given; Status makes hidden characters visible before it passes on
  // one that a server sent.
  return wxString::Format(_("The address %s does not use HTTPS; nothing is sent or fetched over it."), url);
}

wxString Status(const ResponseHead& head) {
  // Tested first, because a bare status such as 302 would not tell the user that the redirect led
  // away from HTTPS.
  if (head.RedirectsOffHttps()) return NotHttps(WithHiddenCharactersShown(head.header("Location")));
  // An HTTP/2 status line has no reason phrase.
  wxString status = wxString::Format("%d", head.status);
  // Gives "404 Not Found" where the server sent a phrase, and "404" alone where it did not.
  if (!head.statusText.empty()) status << " " << WithHiddenCharactersShown(head.statusText);
  return wxString::Format(_("The server answered with HTTP status %s."), status);
}

wxString Transport(const wxString& error, bool unauthorized, const ResponseHead& head) {
  const bool answered = head.status != 0;
  // A status of 0 means that no answer came, so only the transport's own error can be told, even
  // if it is empty. With an answer, the status wins where the error is missing or would hide the
  // cause: a refused login or a redirect off HTTPS.
  if (answered && (error.empty() || unauthorized || head.RedirectsOffHttps())) return Status(head);
  return error;
}

wxString ProxyRefusal(const wxString& proxyHost, long connectCode, bool withCredentials, bool offersNegotiate) {
  // Without a proxy name there is no proxy to blame, whatever the code says.
  if (proxyHost.empty()) return wxString();
  // Proxies answer a wrong password with either.
  const bool wantsCredentials = connectCode == 401 || connectCode == 407;
  // Only without a password is the missing ticket the likely cause. Where a password was given,
  // the next test reports it as refused, even if the proxy also offers Negotiate.
  if (wantsCredentials && !withCredentials && offersNegotiate)
    return wxString::Format(_("The proxy server %s asks for your domain login (Kerberos), and this session holds "
                              "no valid ticket. Log in to the domain (or get a ticket with kinit) and try again."),
                            proxyHost);
  if (wantsCredentials && withCredentials)
    return wxString::Format(
        _("The proxy server %s did not accept the user name and password of the desktop's proxy settings."), proxyHost);
  // Reached only when no password was given and the proxy does not offer Negotiate, since the
  // tests above have returned for the rest.
  if (wantsCredentials)
    return wxString::Format(
        _("The proxy server %s asks for a user name and password. Enter them in the desktop's proxy settings."),
        proxyHost);
  // Integer division groups the codes: 200 / 100 is 2 and passes, 503 / 100 is 5 and is reported.
  // Zero means that no proxy answered a CONNECT, which is no refusal.
  if (connectCode / 100 != 2 && connectCode != 0)
    return wxString::Format(_("The proxy server %s refused the connection (HTTP status %ld)."), proxyHost,
                            connectCode);
  return wxString();
}

// Whoever answered in the server's place may be an organisation's gateway
// or an attacker, which only what the organisation publishes tells apart.
wxString Intercepted(const wxString& address, const wxString& fingerprint) {
  // GetServer keeps only the host, so the path and query of the address stay out of the message.
  return wxString::Format(
      _("The connection to %s was intercepted and may be under attack: the certificate it presented comes from an "
        "authority this system does not trust. A security gateway of the organisation that inspects HTTPS would do "
        "the same; an administrator can compare the certificate's SHA-256 fingerprint, %s, with what the "
        "organisation publishes."),
      wxURI(address).GetServer(), fingerprint);
}

wxString Incomplete(wxFileOffset received, wxFileOffset declared) {
  // The width of wxFileOffset depends on the platform, while %lld needs a long long; hence the
  // casts.
  return wxString::Format(_("The download was incomplete: %lld of %lld bytes received."),
                          static_cast<long long>(received), static_cast<long long>(declared));
}

wxString Stalled(std::chrono::milliseconds limit) {
  // The cast to seconds drops fractions: 60000 ms reads as 60, and 1500 ms as 1.
  return wxString::Format(_("The server stopped sending: nothing arrived for %lld seconds."),
                          static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(limit).count()));
}

wxString CannotSave(const wxString& dir) { return wxString::Format(_("Cannot save files in %s."), dir); }

wxString CannotSaveAs(const wxString& path) { return wxString::Format(_("Could not save the download as %s."), path); }

// Told when the part cannot begin a body as well as when a write fails; CannotSave is for a part
// or run directory that could not be created.
wxString WriteFailed(const wxString& dir) {
  return wxString::Format(_("The download could not be written in full to %s."), dir);
}

// Told both before the first request and during a transfer, when the bytes still to come no longer
// fit.
wxString NoRoom(const wxString& dir) { return wxString::Format(_("There is not enough free space in %s."), dir); }

// Told when the request was made but its limit could not be set; Make then returns false, and the
// request is not started.
wxString NotLimitedToHttps() { return _("The transfer could not be limited to HTTPS, so nothing is sent or fetched."); }

wxString NoLink() { return _("The download service sent no download address."); }

}  // namespace failure_text
