#pragma once
#include <chrono>
#include <functional>
#include <optional>

#include <wx/string.h>
#include <wx/timer.h>

#include "core/liveness.h"
#include "download/proxy_route.h"

typedef struct _GObject GObject;
typedef struct _GAsyncResult GAsyncResult;

// Which proxy the desktop's settings name for an address, as GLib's default
// proxy resolver reads them (GNOME's settings through GSettings, others
// through libproxy). The resolver answers on a thread of its own, so the
// GUI never waits for it.
class DesktopProxy {
 public:
  // The route, or none and why (no reason when the lookup was cancelled).
  using Answer = std::function<void(std::optional<ProxyRoute> route, const wxString& error)>;

  DesktopProxy() = default;
  // A pending lookup is cancelled and its answer never comes.
  ~DesktopProxy();

  DesktopProxy(const DesktopProxy&) = delete;
  DesktopProxy& operator=(const DesktopProxy&) = delete;

  // Asks for the proxy of `url`; `answer` comes once, later, on the GUI
  // thread. A lookup still pending is dropped first: its answer never comes.
  void Ask(const wxString& url, Answer answer);
  // Ends a pending lookup: its answer comes with no route and no reason.
  void Cancel();
  // How long the resolver may take before the lookup fails (half a minute
  // unless a test shortens it).
  void SetDeadline(std::chrono::milliseconds deadline) { deadline_ = deadline; }

  // The proxy that the environment names for HTTPS, or none: libcurl
  // follows it itself, and the environment is the user's word for this
  // program. A value that is no address gives a route naming nothing.
  static std::optional<ProxyRoute> EnvironmentProxy();

 private:
  struct Lookup;
  // Ends the lookup when the resolver has not answered in time.
  class Deadline : public wxTimer {
   public:
    explicit Deadline(DesktopProxy* owner) : owner_(owner) {}
    void Notify() override { owner_->OnDeadline(); }

   private:
    DesktopProxy* owner_;
  };

  static void OnLookedUp(GObject* resolver, GAsyncResult* result, void* data);
  // Forgets the pending lookup, whose answer is then never given.
  void Drop();
  void OnDeadline();

  Lookup* pending_ = nullptr;
  // Ended when a pending lookup is dropped.
  Liveness liveness_;
  Deadline deadlineTimer_{this};
  std::chrono::milliseconds deadline_{std::chrono::seconds(30)};
};
