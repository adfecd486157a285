#include "download/certificate_probe.h"

#include <cstring>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <curl/curl.h>
#include <wx/app.h>
#include <wx/strconv.h>

#include "core/outside_text.h"
#include "download/curl_options.h"

namespace {

constexpr long kHandshakeSeconds = 10;
// A name is shown within a sentence; a longer one is cut.
constexpr size_t kMaxNameLength = 100;

struct CurlCleanup {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlCleanup>;

// One "key=value" of a distinguished name, the value unescaped to its bytes.
struct Attribute {
  std::string key;
  std::string value;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Appends what the escape after a backslash at `line[at - 1]` stands for:
// OpenSSL writes each byte outside ASCII as "\XX", so a Cyrillic name
// arrives as "\D0\A8..."; any other character stands for itself ("\,").
// Returns how many characters it took.
size_t Unescape(const std::string& line, size_t at, std::string& to) {
  if (at + 1 < line.size() && HexDigit(line[at]) >= 0 && HexDigit(line[at + 1]) >= 0) {
    to += static_cast<char>(HexDigit(line[at]) * 16 + HexDigit(line[at + 1]));
    return 2;
  }
  to += line[at];
  return 1;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The short name of the keys that name the issuer, whichever way they are
// written.
std::string ShortKey(const std::string& key) {
  const std::string upper = UpperAscii(key);
  if (upper == "COMMONNAME" || upper == "2.5.4.3") return "CN";
  if (upper == "ORGANIZATIONNAME" || upper == "2.5.4.10") return "O";
  if (upper == "ORGANIZATIONALUNITNAME" || upper == "2.5.4.11") return "OU";
  return upper;
}

// Reads a distinguished name one attribute at a time. A piece without "="
// is taken for the rest of the previous value, cut at a comma that was not
// escaped ("O=Example, Inc.").
class NameReader {
 public:
  std::vector<Attribute> Read(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i) Take(line, i);
    Finish();
    return std::move(attributes_);
  }

 private:
  void Take(const std::string& line, size_t& i) {
    const char c = line[i];
    std::string& to = inKey_ ? key_ : value_;
    if (c == '\\' && i + 1 < line.size()) {
      i += Unescape(line, i + 1, to);
    } else if (c == '"') {
      quoted_ = !quoted_;
    } else if (!quoted_ && (c == ',' || c == ';' || c == '+')) {
      Finish();
    } else if (!quoted_ && inKey_ && c == '=') {
      inKey_ = false;
    } else {
      to += c;
    }
  }

  void Finish() {
    const std::string key = Trimmed(key_);
    if (!inKey_) {
      attributes_.push_back({ShortKey(key), Trimmed(value_)});
    } else if (!key.empty() && !attributes_.empty()) {
      attributes_.back().value += ", " + key;
    }
    key_.clear();
    value_.clear();
    inKey_ = true;
  }

  std::vector<Attribute> attributes_;
  std::string key_, value_;
  bool inKey_ = true;
  bool quoted_ = false;
};

std::string FirstValue(const std::vector<Attribute>& attributes, const char* key) {
  for (const Attribute& attribute : attributes)
    if (attribute.key == key && !attribute.value.empty()) return attribute.value;
  return {};
}

// The bytes as a reader may see them: UTF-8 as it should be, Latin-1 when it
// is not valid UTF-8, hidden characters written out, cut when long.
wxString Readable(const std::string& bytes) {
  wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
  if (text.empty() && !bytes.empty()) text = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
  text = WithHiddenCharactersShown(text);
  if (text.length() > kMaxNameLength) text = text.Left(kMaxNameLength - 1) + wxString::FromUTF8("\u2026");
  return text;
}

// Ends the handshake early once its answer is no longer wanted.
int StopWhenAbandoned(void* abandoned, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(abandoned)->load() ? 1 : 0;
}

// Connect-only comes first and must hold: verification is off only for a
// connection that carries nothing. HTTP/1.1 without ALPN, so that no
// HTTP/2 preface is sent either.
bool ShakeHandsOnly(CURL* curl, const std::string& url) {
  return SetCurlOption(curl, CURLOPT_CONNECT_ONLY, 1L) && SetCurlOption(curl, CURLOPT_URL, url.c_str()) &&
         RestrictToHttps(curl) && SetCurlOption(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) &&
         SetCurlOption(curl, CURLOPT_SSL_ENABLE_ALPN, 0L) && SetCurlOption(curl, CURLOPT_SSL_VERIFYPEER, 0L) &&
         SetCurlOption(curl, CURLOPT_SSL_VERIFYHOST, 0L) && SetCurlOption(curl, CURLOPT_CERTINFO, 1L);
}

bool Bound(CURL* curl, std::atomic<bool>* abandoned) {
  return SetCurlOption(curl, CURLOPT_NOSIGNAL, 1L) && SetCurlOption(curl, CURLOPT_CONNECTTIMEOUT, kHandshakeSeconds) &&
         SetCurlOption(curl, CURLOPT_TIMEOUT, kHandshakeSeconds) &&
         SetCurlOption(curl, CURLOPT_XFERINFOFUNCTION, &StopWhenAbandoned) &&
         SetCurlOption(curl, CURLOPT_XFERINFODATA, static_cast<void*>(abandoned)) &&
         SetCurlOption(curl, CURLOPT_NOPROGRESS, 0L);
}

// Made on the GUI thread, so that libcurl's global setup, should it still
// be due, happens there.
CurlHandle Prepare(const std::string& url, const ProxyRoute& proxy, std::atomic<bool>* abandoned) {
  CurlHandle curl(curl_easy_init());
  if (!curl || !ShakeHandsOnly(curl.get(), url) || !Bound(curl.get(), abandoned)) return nullptr;
  // Through the failed request's proxy; without one of its own, libcurl's
  // reading of https_proxy and no_proxy holds, as it did for the request.
  if (!proxy.url.empty() && !SetCurlOption(curl.get(), CURLOPT_PROXY, proxy.url.c_str())) return nullptr;
  if (!AnswerProxyAuthentication(curl.get(), proxy)) return nullptr;
  LimitSuitesOnAstra(curl.get());
  return curl;
}

// The leaf certificate's "Issuer:" line; none without a handshake.
std::optional<std::string> PresentedIssuer(CURL* curl) {
  if (curl_easy_perform(curl) != CURLE_OK) return std::nullopt;
  curl_certinfo* info = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_CERTINFO, &info) != CURLE_OK || info == nullptr || info->num_of_certs < 1)
    return std::nullopt;
  constexpr char kIssuer[] = "Issuer:";
  for (const curl_slist* entry = info->certinfo[0]; entry != nullptr; entry = entry->next)
    if (std::strncmp(entry->data, kIssuer, sizeof kIssuer - 1) == 0)
      return std::string(entry->data + sizeof kIssuer - 1);
  return std::string();
}

}  // namespace

CertificateProbe::~CertificateProbe() { Cancel(); }

void CertificateProbe::Ask(const std::string& url, const ProxyRoute& proxy, Answer answer) {
  Cancel();
  answer_ = std::move(answer);
  abandoned_ = std::make_shared<std::atomic<bool>>(false);
  CurlHandle curl = Prepare(url, proxy, abandoned_.get());
  const Liveness::Token token = liveness_.Take();
  // Runs on the handshake's thread; the answer itself is given on the GUI
  // thread, and only while this probe still waits for it.
  auto reply = [this, token](std::optional<std::string> issuerLine) {
    if (!token.IsAlive() || wxTheApp == nullptr) return;
    wxTheApp->CallAfter([this, token, issuerLine = std::move(issuerLine)] {
      if (token.IsAlive()) Deliver(issuerLine);
    });
  };
  if (!curl) {
    reply(std::nullopt);
    return;
  }
  try {
    // Detached: the GUI never waits for a handshake, and an abandoned one
    // ends at its next progress call. The thread holds the flag that
    // libcurl reads, and lets the connection go before it replies, so that
    // nothing of it is left running once the answer is in.
    std::thread([curl = std::move(curl), abandoned = abandoned_, reply]() mutable {
      std::optional<std::string> issuerLine = PresentedIssuer(curl.get());
      curl.reset();
      reply(std::move(issuerLine));
    }).detach();
  } catch (const std::system_error&) {
    reply(std::nullopt);
  }
}

void CertificateProbe::Cancel() {
  liveness_.End();
  if (abandoned_) abandoned_->store(true);
  abandoned_.reset();
  answer_ = nullptr;
}

void CertificateProbe::Deliver(const std::optional<std::string>& issuerLine) {
  // Taken out first: the answer may ask again or destroy the probe.
  Answer answer = std::move(answer_);
  answer_ = nullptr;
  abandoned_.reset();
  if (!answer) return;
  if (issuerLine)
    answer(Presented{DescribeIssuer(*issuerLine)});
  else
    answer(std::nullopt);
}

wxString CertificateProbe::DescribeIssuer(const std::string& issuerLine) {
  const std::vector<Attribute> attributes = NameReader().Read(issuerLine);
  const wxString common = Readable(FirstValue(attributes, "CN"));
  const wxString organisation = Readable(FirstValue(attributes, "O"));
  if (common.empty()) return organisation.empty() ? Readable(FirstValue(attributes, "OU")) : organisation;
  if (organisation.empty() || common.IsSameAs(organisation, false)) return common;
  return common + " (" + organisation + ")";
}
