// The download service client over real HTTPS against the sandbox's
// service: the link request, file downloads, their faults and cancelling.
#include <sys/mount.h>
#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <set>

#include <gtest/gtest.h>
#include <wx/eventfilter.h>

#include "download/certificate_probe.h"
#include "download/downloader_fixture.h"
#include "harness/sandbox_files.h"
#include "harness/wait.h"
#include "harness/case_name.h"
#include "harness/demo_manifest.h"

using namespace qvtest;

namespace {

namespace fs = std::filesystem;

// One address and what must come of it. An empty `stored` marks a failure, and then `size` is not
// looked at; an empty `failure` there accepts whatever reason is given.
struct FileCase {
  const char* name;
  std::string path;      // on the maker's site
  std::string stored;    // file name in the downloads directory; empty: a failure
  size_t size;           // bytes of the stored file
  std::string failure;   // start of the failure report
};

class FileDownloadTest : public DownloaderTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(FileDownloadTest, StoresTheFileOrReportsWhy) {
  const FileCase& c = GetParam();
  const std::string report = DownloadFile(c.path.rfind("/", 0) == 0 ? kSite + c.path : c.path);
  if (c.stored.empty()) {
    EXPECT_EQ(report.rfind("DownloadFailed(" + c.failure, 0), 0u) << report;
    EXPECT_EQ(Leftovers(), std::set<std::string>{}) << "no partial or temporary file";
    return;
  }
  ASSERT_EQ(report, kOk);
  EXPECT_EQ(downloader_->GetDstPath().utf8_string(), Stored(c.stored));
  // The service's bytes depend only on their position, so a shortened file can be computed too:
  // 1000 bytes declared out of 5000 must equal Content(1000).
  EXPECT_EQ(ReadFile(Stored(c.stored)), Content(c.size));
  EXPECT_EQ(downloader_->GetDstSha256().utf8_string(), Sha256(Content(c.size)));
  EXPECT_EQ(Leftovers({c.stored}), std::set<std::string>{});
}

// The query tells the service what to send, and one layer of escapes is spent on the way there:
// `%3Fsize%3D7000` in the redirect becomes `?size=7000` of the second address. The NUL case shows
// a second layer: `%2500` reaches the downloader as `%00` in the suggested name, and is decoded
// again before the name is judged and shown as `\x00`.
const FileCase kFiles[] = {
    {"Plain", "/files/qvcsp.tgz?size=200000", "qvcsp.tgz", 200000, ""},
    {"Empty", "/files/empty.deb?size=0", "empty.deb", 0, ""},
    {"NoDeclaredLength", "/files/qvcsp.tgz?size=150000&nolength=1", "qvcsp.tgz", 150000, ""},
    // Files are asked for as they are: their length can be checked.
    {"EncodingNotAskedFor", "/files/qvcsp.tgz?size=300000&gzip=1", "qvcsp.tgz", 300000, ""},
    {"EncodedAnywayAndCutShort", "/files/qvcsp.tgz?size=3000000&gzip=force&drop=1000", "", 0,
     "The download was incomplete"},
    {"DeclaredLargerThanSent", "/files/qvcsp.tgz?size=1000&declare=5000", "", 0, ""},
    // The declared length frames the response: what follows it is not part
    // of the file.
    {"DeclaredSmallerThanSent", "/files/qvcsp.tgz?size=5000&declare=1000", "qvcsp.tgz", 1000, ""},
    {"DroppedMidBody", "/files/qvcsp.tgz?size=2000000&drop=300000", "", 0, ""},
    // A body without a declared length ends where the transport says it
    // does, and a break is a failure however the length was framed.
    {"Chunked", "/files/qvcsp.tgz?size=200000&chunked=1", "qvcsp.tgz", 200000, ""},
    {"ChunkedCutShort", "/files/qvcsp.tgz?size=2000000&chunked=1&drop=300000", "", 0, ""},
    {"NegativeLength", "/files/qvcsp.tgz?size=1000&declare=-5", "", 0, ""},
    // A body that ends where the connection does cannot be told from one
    // cut short: libcurl takes the end of the connection as its end, with
    // TLS's close_notify or without (it tells OpenSSL to let an unexpected
    // end pass). The archive's check is what refuses such a file.
    {"CloseDelimitedCutShort", "/files/qvcsp.tgz?size=2000000&nolength=1&drop=300000", "qvcsp.tgz", 300000, ""},
    {"CloseDelimitedCutAfterCloseNotify", "/files/qvcsp.tgz?size=2000000&nolength=1&drop=300000&notify=1",
     "qvcsp.tgz", 300000, ""},
    // A declared length as large as the type fails cleanly, for want of room.
    {"LargestDeclaredLength", "/files/qvcsp.tgz?size=1000&declare=9223372036854775807&delay=1", "", 0,
     "There is not enough free space in"},
    {"NotFound", "/files/qvcsp.tgz?status=404", "", 0, "Error: Not Found (404)"},
    {"ServerError", "/files/qvcsp.tgz?status=500", "", 0, "Error: Internal Server Error (500)"},
    {"Unauthorized", "/files/qvcsp.tgz?status=401", "", 0, "The server answered with HTTP status 401"},
    {"PartialContentIsNotTheFile", "/files/qvcsp.tgz?status=206", "", 0, "The server answered with HTTP status 206"},
    {"RedirectFollowed", "/files/old?redirect=https://" QV_HOST_SITE "/files/yandex.deb%3Fsize%3D7000", "yandex.deb",
     7000, ""},
    {"RedirectWithoutLocation", "/files/old?redirect=&status=302", "", 0, "The server answered with HTTP status 302"},
    // A blank is no part of a name that is stored.
    {"DispositionWithBlanks", "/files/x?size=100&disposition=attachment%3B%20filename%3D%22qvcsp%205.0.tgz%22", "",
     0, "The server suggested a file name that cannot be used: qvcsp 5.0.tgz"},
    {"DispositionWithDirectories",
     "/files/x?size=100&disposition=attachment%3B%20filename%3D%22..%2F..%2Fetc%2Fcron.d%2Fqv%22", "qv", 100, ""},
    {"DispositionOfOnlyTraversal", "/files/x?size=100&disposition=attachment%3B%20filename%3D%22..%22", "", 0,
     "The server suggested no usable file name."},
    // A hidden name could stand for one of the user's settings files.
    {"DispositionOfAHiddenName", "/files/x?size=100&disposition=attachment%3B%20filename%3D%22.bashrc%22", "", 0,
     "The server suggested a file name that cannot be used: .bashrc"},
    // Characters that nobody sees, or that reorder what is shown.
    {"NameWithAnEscapeCharacter", "/files/qv%1B%5B2Jcsp.tgz?size=100", "", 0,
     "The server suggested a file name that cannot be used: qv\\x1B[2Jcsp.tgz"},
    {"NameWithANul", "/files/x?size=100&disposition=attachment%3B%20filename%3D%22qvcsp.tgz%2500.sh%22", "", 0,
     "The server suggested a file name that cannot be used: qvcsp.tgz\\x00.sh"},
    {"NameWithARightToLeftOverride", "/files/qv%E2%80%AEzgt.exe?size=100", "", 0,
     "The server suggested a file name that cannot be used"},
    {"NameLongerThanTheFileSystemHolds", "/files/" + std::string(256, 'a') + "?size=100", "", 0,
     "The server suggested a file name that cannot be used: aaaa"},
    {"LinkNotOverHttps", "http://" QV_HOST_SITE "/files/a.tgz", "", 0,
     "The address http://" QV_HOST_SITE "/files/a.tgz does not use HTTPS"},
    {"RedirectLeavingHttps", "/files/old?redirect=http://" QV_HOST_SITE "/files/a.tgz", "", 0,
     "The address http://" QV_HOST_SITE "/files/a.tgz does not use HTTPS"},
    {"DispositionOfCyrillicLetters",
     "/files/x?size=100&disposition=attachment%3B%20filename%3D%22%D0%9A%D0%B2%D0%B5%D0%BD%D0%B2%D0%B0%D1%80.tgz%22",
     "Квенвар.tgz", 100, ""},
    {"EscapedNameInTheAddress", "/files/%D0%9A%D0%B2%D0%B5%D0%BD%2Bcsp.tgz?size=100", "Квен+csp.tgz", 100, ""},
    {"AddressWithoutName", "/files/?size=100", "", 0, "The server suggested no usable file name."},
    {"EscapedSeparatorInTheAddress", "/files/..%2F..%2Fetc%2Fqv.tgz?size=100", "qv.tgz", 100, ""},
};

INSTANTIATE_TEST_SUITE_P(Service, FileDownloadTest, ::testing::ValuesIn(kFiles),
                         CaseName());

TEST_F(DownloaderTest, DroppedConnectionIsAnIncompleteDownload) {
  EXPECT_EQ(DownloadFile(kSite + std::string("/files/qvcsp.tgz?size=2000000&drop=300000")),
            "DownloadFailed(The download was incomplete: 300000 of 2000000 bytes received.)");
}

// Run also with libcurl refusing the string forms of the protocol limit (as
// before 7.85) and every form (tests/download/older_libcurl.c): the limit
// holds, or nothing is fetched at all.
TEST_F(DownloaderTest, AnAddressLeavingHttpsIsRefusedWhateverFormLibcurlTakes) {
  const char* refused = std::getenv("QV_CURL_REFUSE");
  if (refused != nullptr) {
    // Without the filtering library in the process the test would pass on the ordinary libcurl and
    // prove nothing about the refusals, so its presence in the memory map is checked first.
    ASSERT_NE(ReadFile("/proc/self/maps").find("older_libcurl"), std::string::npos) << "libcurl's options filtered";
  }
  const std::string report =
      DownloadFile(kSite + std::string("/files/old?redirect=http://" QV_HOST_SITE "/files/a.tgz"));
  // With every form refused the limit cannot be set, so the run has to end before the redirect is
  // known, and its report cannot name the http address. Otherwise the redirect arrives and its
  // target is refused by name.
  if (refused != nullptr && std::string(refused) == "all") {
    EXPECT_EQ(report, "DownloadFailed(The transfer could not be limited to HTTPS, so nothing is sent or fetched.)");
  } else {
    EXPECT_EQ(report, "DownloadFailed(The address http://" QV_HOST_SITE "/files/a.tgz does not use HTTPS; nothing is "
                      "sent or fetched over it.)");
  }
}

// Both names are already taken in the downloads directory, one by a file and one by a directory.
// The downloads still get their plain names, because they land in the run's own directory, and the
// user's two entries must be unchanged.
TEST_F(DownloaderTest, TheUsersFilesOfTheNameAreKept) {
  WriteFile(downloads_ + "/qvcsp.tgz", "an older download");
  WriteFile(downloads_ + "/yandex.deb/inside", "user data");
  ASSERT_EQ(DownloadFile(kSite + std::string("/files/qvcsp.tgz?size=5000")), kOk);
  ASSERT_EQ(DownloadFile(kSite + std::string("/files/yandex.deb?size=3000")), kOk);
  EXPECT_EQ(ReadFile(Stored("qvcsp.tgz")), Content(5000));
  EXPECT_EQ(ReadFile(downloads_ + "/qvcsp.tgz"), "an older download");
  EXPECT_EQ(ReadFile(downloads_ + "/yandex.deb/inside"), "user data");
  EXPECT_EQ(Leftovers({"qvcsp.tgz", "yandex.deb"}, {"qvcsp.tgz", "yandex.deb"}), std::set<std::string>{});
}

// DownloadFile called twice on one downloader stays in one run directory, so the second file meets
// the first under the same name. It must be refused, with the first file's 5000 bytes kept and no
// temporary file left.
TEST_F(DownloaderTest, AFileOfTheRunIsNeverReplacedByTheNext) {
  ASSERT_EQ(DownloadFile(kSite + std::string("/files/qvcsp.tgz?size=5000")), kOk);
  const std::string report = DownloadFile(kSite + std::string("/files/qvcsp.tgz?size=7000"));
  EXPECT_EQ(report, "DownloadFailed(Could not save the download as " + Stored("qvcsp.tgz") + ".)");
  EXPECT_EQ(ReadFile(Stored("qvcsp.tgz")), Content(5000));
  EXPECT_EQ(Leftovers({"qvcsp.tgz"}), std::set<std::string>{});
}

// A link request begins a new run, unlike a plain DownloadFile, so the same file name can be
// stored twice. The escaped %3F and %3D keep the size out of the link request's own query and make
// it part of the archive's address.
TEST_F(DownloaderTest, EachRunHasADirectoryOfItsOwn) {
  ASSERT_EQ(GetLink("?link=https://" QV_HOST_SITE "/files/qvcsp.tgz%3Fsize%3D100"), kOk);
  const std::string first = downloader_->GetDstPath().utf8_string();
  ASSERT_EQ(GetLink("?link=https://" QV_HOST_SITE "/files/qvcsp.tgz%3Fsize%3D200"), kOk);
  EXPECT_NE(downloader_->GetDstPath().utf8_string(), first);
  EXPECT_EQ(ReadFile(first), Content(100)) << "an earlier run's download stays";
  EXPECT_EQ(ReadFile(Stored("qvcsp.tgz")), Content(200));
}

// A write that fails (here: past the process's file size limit) is not
// taken for a stored file.
TEST_F(DownloaderTest, AFailedWriteFailsTheDownload) {
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  // Exceeding the size limit raises SIGXFSZ, whose default action ends the process. With the
  // signal ignored the write returns an error instead, which is the failure the downloader has to
  // notice.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  // Only the soft limit is lowered, so that it can be raised again afterwards. At 100000 bytes a
  // file of 300000 breaks off part way.
  small.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string report = DownloadFile(kSite + std::string("/files/qvcsp.tgz?size=300000"));
  // Restored before the report is checked, as the limit holds for every file this process writes.
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(report, "DownloadFailed(The download could not be written in full to " + downloads_ + ".)");
  EXPECT_EQ(Leftovers(), std::set<std::string>{});
}

// `link` chooses the operation: true stalls the link request, false a file transfer, with `query`
// added to the address of either.
struct StallCase {
  const char* name;
  bool link;
  std::string query;
};

class StallTest : public DownloaderTest, public ::testing::WithParamInterface<StallCase> {};

TEST_P(StallTest, AServerThatStopsSendingFailsTheStep) {
  downloader_->SetStallLimit(2s);
  const StallCase& c = GetParam();
  const std::string report =
      c.link ? GetLink(c.query) : DownloadFile(kSite + std::string("/files/qvcsp.tgz") + c.query);
  EXPECT_EQ(report, "DownloadFailed(The server stopped sending: nothing arrived for 2 seconds.)");
  EXPECT_EQ(Leftovers(), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Service, StallTest,
                         ::testing::Values(StallCase{"BeforeTheLinkAnswer", true, "?delay=4"},
                                           StallCase{"InTheMiddleOfAFile", false, "?size=300000&delay=4"}),
                         CaseName());

TEST_F(DownloaderTest, MissingOrReadOnlyDownloadsDirectoryIsAFailureNamingIt) {
  downloader_->SetBasePath(wxString::FromUTF8(downloads_ + "/missing"));
  EXPECT_EQ(DownloadFile(kSite + std::string("/files/a.tgz")),
            "DownloadFailed(Cannot save files in " + downloads_ + "/missing.)");
  ASSERT_EQ(mount("tmpfs", downloads_.c_str(), "tmpfs", MS_RDONLY, "size=1m"), 0);
  downloader_->SetBasePath(wxString::FromUTF8(downloads_));
  EXPECT_EQ(DownloadFile(kSite + std::string("/files/a.tgz")), "DownloadFailed(Cannot save files in " + downloads_ + ".)");
}

struct DiskCase {
  const char* name;
  const char* diskSize;
  std::string query;
};

class FullDiskTest : public DownloaderTest, public ::testing::WithParamInterface<DiskCase> {};

// The disk is a tmpfs over the downloads directory, which hides the .keep file beneath. The
// listing therefore has to be wholly empty afterwards: a leftover temporary file shows, and so
// does a run directory.
TEST_P(FullDiskTest, StopsBeforeTheDiskIsFullAndNamesTheDirectory) {
  ASSERT_EQ(mount("tmpfs", downloads_.c_str(), "tmpfs", 0, GetParam().diskSize), 0);
  EXPECT_EQ(DownloadFile(kSite + std::string("/files/qvcsp.tgz?") + GetParam().query),
            "DownloadFailed(There is not enough free space in " + downloads_ + ".)");
  EXPECT_EQ(Listing(downloads_), std::set<std::string>{});
}

// A 1m disk holds 1048576 bytes, too few for 3000000; a 24m one holds 25165824, too few for
// 40000000. A declared length can be compared with the room beforehand, while with nolength the
// shortage shows only as the bytes arrive.
const DiskCase kDisks[] = {
    {"AlmostFullAtTheStart", "size=1m", "size=3000000"},
    {"AlmostFullAtTheStartUnknownSize", "size=1m", "size=3000000&nolength=1"},
    {"DeclaredLargerThanTheRoom", "size=24m", "size=40000000&delay=0.01"},
    {"UnknownSizeFillingTheDisk", "size=24m", "size=40000000&nolength=1&delay=0.01"},
};

INSTANTIATE_TEST_SUITE_P(Disks, FullDiskTest, ::testing::ValuesIn(kDisks),
                         CaseName());

// One downloader fails twice for different reasons. The second report must give the server's
// status, so nothing remembered from the full disk may carry over into the next operation.
TEST_F(DownloaderTest, AFailureAfterAFullDiskSaysItsOwnCause) {
  ASSERT_EQ(mount("tmpfs", downloads_.c_str(), "tmpfs", 0, "size=24m"), 0);
  ASSERT_EQ(DownloadFile(kSite + std::string("/files/qvcsp.tgz?size=40000000&delay=0.01")),
            "DownloadFailed(There is not enough free space in " + downloads_ + ".)");
  const std::string report = GetLink("?status=500");
  EXPECT_EQ(report.rfind("DownloadFailed(Error: Internal Server Error (500)", 0), 0u) << report;
}

// `stored` does not follow from the report: where the answer was accepted but its link is missing,
// broken or not HTTPS, the run fails although version and integrity data were taken.
struct LinkCase {
  const char* name;
  std::string query;
  std::string report;
  bool stored;  // version and integrity data taken from the answer
};

class LinkRequestTest : public DownloaderTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkRequestTest, AnswersOtherThan204WithALinkFail) {
  const LinkCase& c = GetParam();
  EXPECT_EQ(GetLink(c.query).rfind(c.report, 0), 0u) << model->reports.back();
  // Stored: the service's answer for the demo distribution.
  EXPECT_EQ(downloader_->GetVersion(), c.stored ? demo::kVersion : "");
  EXPECT_EQ(downloader_->GetIntegrityData(),
            c.stored ? "qvverify -check \"" + std::string(demo::kArchive) + "\"" : "");
  EXPECT_EQ(Leftovers(), std::set<std::string>{});
}

// The plain answer carries a working link, so each case changes something about it. In the
// missing-file case `%3Fstatus%3D404` is decoded into the link's own query, so the 404 comes from
// the archive's address while the link request itself succeeds.
const LinkCase kLinks[] = {
    {"OkInsteadOfNoContent", "?status=200", "DownloadFailed(The server answered with HTTP status 200", false},
    {"NoDownloadLink", "?nolink=1", "DownloadFailed(The download service sent no download address.)", true},
    {"LinkToAMissingFile", "?link=https://" QV_HOST_SITE "/files/x%3Fstatus%3D404", "DownloadFailed(Error: Not Found",
     true},
    {"Redirect", "?status=302", "DownloadFailed(The server answered with HTTP status 302", false},
    {"Unauthorized", "?status=401", "DownloadFailed(The server answered with HTTP status 401", false},
    {"NotFound", "?status=404", "DownloadFailed(Error: Not Found (404)", false},
    {"ServerError", "?status=500", "DownloadFailed(Error: Internal Server Error (500)", false},
    {"LinkNotOverHttps", "?link=http://" QV_HOST_SITE "/files/a.tgz",
     "DownloadFailed(The address http://" QV_HOST_SITE "/files/a.tgz does not use HTTPS", true},
};

INSTANTIATE_TEST_SUITE_P(Service, LinkRequestTest, ::testing::ValuesIn(kLinks),
                         CaseName());

// Sees the link request's end on its way to the downloader: how much of the
// answer's body the request kept.
class LinkAnswerWatch : public wxEventFilter {
 public:
  // wxWidgets keeps the bare pointer in a global chain and asks the filters before an event's
  // handlers. The destructor must take it out again, or the next event would reach a dead object.
  LinkAnswerWatch() { wxEvtHandler::AddFilter(this); }
  ~LinkAnswerWatch() override { wxEvtHandler::RemoveFilter(this); }

  // Event_Skip is returned on both paths, so the watch only looks and the downloader still gets
  // its events.
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() != wxEVT_WEBREQUEST_STATE) return Event_Skip;
    const auto& change = static_cast<const wxWebRequestEvent&>(event);
    const wxWebResponse& response = change.GetResponse();
    // The archive's request sends the same event type, so the address tells the two apart. The
    // active state is passed over because the body may still be arriving, and a response that is
    // not Ok is not asked for its address.
    if (change.GetState() != wxWebRequest::State_Active && response.IsOk() && response.GetURL().Contains("/getlink")) {
      const wxInputStream* body = response.GetStream();
      kept = body != nullptr ? body->GetLength() : 0;
    }
    return Event_Skip;
  }

  // The start value -1 is no possible length: if no matching event is seen, the expectation of 0
  // fails instead of passing unnoticed.
  wxFileOffset kept = -1;
};

struct LinkBodyCase {
  const char* name;
  std::string query;
  std::string report;
};

class LinkBodyTest : public DownloaderTest, public ::testing::WithParamInterface<LinkBodyCase> {};

// The link's answer is used for its headers: a body that the service sends
// with another status is never kept, and one that goes on and on is cut.
TEST_P(LinkBodyTest, NothingOfItIsKept) {
  const LinkBodyCase& c = GetParam();
  LinkAnswerWatch watch;
  const std::string report = GetLink(c.query);
  EXPECT_EQ(report.rfind(c.report, 0), 0u) << report;
  EXPECT_EQ(watch.kept, 0) << "bytes of the body held by the request";
  EXPECT_EQ(Leftovers(), std::set<std::string>{});
}

// The 2000-byte page gives the wording `Error: Internal Server Error (500)`, as in the other
// status tests, while the 67108864-byte (64 MiB) and endless ones give the status line's wording.
// The endless cases also have to end before the 30 second wait for the report runs out.
const LinkBodyCase kLinkBodies[] = {
    {"ErrorPage", "?status=500&body=2000", "DownloadFailed(Error: Internal Server Error (500)"},
    {"LargeErrorPage", "?status=500&body=67108864",
     "DownloadFailed(The server answered with HTTP status 500 Internal Server Error.)"},
    {"EndlessErrorPage", "?status=500&body=endless",
     "DownloadFailed(The server answered with HTTP status 500 Internal Server Error.)"},
    {"EndlessPageWithOk", "?status=200&body=endless", "DownloadFailed(The server answered with HTTP status 200 OK.)"},
};

INSTANTIATE_TEST_SUITE_P(Service, LinkBodyTest, ::testing::ValuesIn(kLinkBodies), CaseName());

// A name in another script reads the same in the verification command as in
// the stored file's name, which the command has to find.
TEST_F(DownloaderTest, ACyrillicNameIsTheSameInTheCommandAndTheStoredFile) {
  // "Квенвар.tgz" in the command, and escaped in the link's address.
  ASSERT_EQ(GetLink("?version=5.0%20%D0%B1%D0%B5%D1%82%D0%B0"
                    "&signature=qvverify%20-check%20%22%D0%9A%D0%B2%D0%B5%D0%BD%D0%B2%D0%B0%D1%80.tgz%22"
                    "&link=https://" QV_HOST_SITE "/files/%25D0%259A%25D0%25B2%25D0%25B5%25D0%25BD%25D0%25B2%25D0%25B0"
                    "%25D1%2580.tgz%3Fsize%3D100"),
            kOk);
  // The link was escaped twice: `%25D0` becomes `%D0` when the service reads its query, and
  // `%D0%9A` becomes the letter К when the downloader takes the name from the address. One
  // decoding too few would leave percent signs in the stored name.
  EXPECT_EQ(fs::path(downloader_->GetDstPath().utf8_string()).filename(), "Квенвар.tgz");
  EXPECT_EQ(downloader_->GetIntegrityData().utf8_string(), "qvverify -check \"Квенвар.tgz\"");
  EXPECT_EQ(downloader_->GetVersion().utf8_string(), "5.0 бета");
}

// A chain that does not verify is shown as an interception, with the
// fingerprint of the certificate presented, for an administrator to check.
TEST_F(DownloaderTest, AChainThatDoesNotVerifyIsAnInterceptionWithItsFingerprint) {
  // The expected fingerprint is worked out from the sandbox's certificate file, not from the
  // connection, so the message has to describe the certificate that this port really presents.
  const std::string report = DownloadFile("https://" QV_HOST_SITE ":8443/files/a.tgz");
  const wxString fingerprint =
      CertificateProbe::Fingerprint(ReadFile(std::string(std::getenv("QV_SANDBOX_STATE")) + "/pki/untrusted.crt"));
  ASSERT_FALSE(fingerprint.empty());
  EXPECT_EQ(report, "DownloadFailed(The connection to " QV_HOST_SITE
                    " was intercepted and may be under attack: the certificate it presented comes from an authority "
                    "this system does not trust. A security gateway of the organisation that inspects HTTPS would do "
                    "the same; an administrator can compare the certificate's SHA-256 fingerprint, " +
                        fingerprint.utf8_string() + ", with what the organisation publishes.)");
  EXPECT_EQ(Leftovers(), std::set<std::string>{});
}

TEST_F(DownloaderTest, LinkThenArchiveWithEverythingStored) {
  ASSERT_EQ(GetLink("?version=5.0.14000&signature=qvverify%20-c%20a.tgz&link=https://" QV_HOST_SITE "/files/"
                    "qvcsp-5.0.14000.tgz%3Fsize%3D250000",
                    "channel=0&name=%D0%98%D0%B2%D0%B0%D0%BD&email=a%40b.ru&os=linux&installer=deb"),
            kOk);
  EXPECT_EQ(downloader_->GetVersion(), "5.0.14000");
  EXPECT_EQ(downloader_->GetIntegrityData(), "qvverify -c a.tgz");
  EXPECT_EQ(downloader_->GetDstPath().utf8_string(), Stored("qvcsp-5.0.14000.tgz"));
  EXPECT_EQ(ReadFile(Stored("qvcsp-5.0.14000.tgz")), Content(250000));
  // The records may hold earlier tests' requests, so the run is read from the end: the archive's
  // GET is last and the link's POST just before it. The size check keeps the subtraction below
  // from wrapping round.
  const std::vector<nlohmann::json> records = ServiceRecords();
  ASSERT_GE(records.size(), 2u);
  const nlohmann::json& link = records[records.size() - 2];
  EXPECT_EQ(link.at("method"), "POST") << link;
  EXPECT_EQ(link.at("headers").value("Content-Type", "").rfind("application/x-www-form-urlencoded", 0), 0u) << link;
  const FormFields sent = {
      {"channel", "0"}, {"name", "Иван"}, {"email", "a@b.ru"}, {"os", "linux"}, {"installer", "deb"}};
  EXPECT_EQ(RecordedForm(link), sent) << link;
  EXPECT_EQ(records.back().at("method"), "GET") << records.back();
}

TEST_F(DownloaderTest, EmptyFormSendsNoBody) {
  // Status 200 is not the 204 that a link needs, so the run ends here without fetching an archive,
  // and the last record is the link request itself. The report does not matter and is dropped.
  GetLink("?status=200", "");
  const nlohmann::json link = ServiceRecords().back();
  EXPECT_EQ(link.at("body"), "") << link;
  EXPECT_FALSE(link.at("headers").contains("Content-Type")) << link;
}

struct TransportCase {
  const char* name;
  std::string url;
};

class TransportFaultTest : public DownloaderTest, public ::testing::WithParamInterface<TransportCase> {};

// The reason's wording is left open, as it comes from the transport. What is fixed is that there
// is one: `DownloadFailed()` alone has 16 characters, and the report must be longer.
TEST_P(TransportFaultTest, FailsWithTheTransportsReason) {
  const std::string report = DownloadFile(GetParam().url);
  EXPECT_EQ(report.rfind("DownloadFailed(", 0), 0u) << report;
  EXPECT_GT(report.size(), std::string("DownloadFailed()").size()) << "the user learns why";
  EXPECT_EQ(Leftovers(), std::set<std::string>{});
}

const TransportCase kTransport[] = {
    {"ConnectionRefused", "https://" QV_HOST_SITE ":1/files/a.tgz"},
    {"CertificateOfAnotherCa", "https://" QV_HOST_SITE ":8443/files/a.tgz"},
    {"CertificateForAnotherHost", "https://" QV_HOST_SITE ":9443/files/a.tgz"},
    {"UnknownHost", "https://nowhere.invalid/files/a.tgz"},
};

INSTANTIATE_TEST_SUITE_P(Faults, TransportFaultTest, ::testing::ValuesIn(kTransport),
                         CaseName());

// The TLS 1.2 suites the client offered on the service's last connections.
std::set<std::string> OfferedTls12Suites(const nlohmann::json& record) {
  std::set<std::string> suites;
  // OpenSSL's names for TLS 1.3 suites begin with TLS_, as TLS_AES_128_GCM_SHA256 does, and they
  // are configured separately. They are left out, so that only the list for TLS 1.2 is compared.
  for (const std::string name : record.at("suites"))
    if (name.rfind("TLS_", 0) != 0) suites.insert(name);
  return suites;
}

TEST_F(DownloaderTest, AstraHostsOfferOnlyTheNineSuites) {
  // Three ways of key exchange and authentication, ECDHE-ECDSA, ECDHE-RSA and DHE-RSA, each with
  // three ciphers, make nine. As sets, the comparison finds a suite missing or added but not a
  // changed order.
  const std::set<std::string> nine = {
      "ECDHE-ECDSA-AES128-GCM-SHA256", "ECDHE-RSA-AES128-GCM-SHA256", "ECDHE-ECDSA-AES256-GCM-SHA384",
      "ECDHE-RSA-AES256-GCM-SHA384",   "ECDHE-ECDSA-CHACHA20-POLY1305", "ECDHE-RSA-CHACHA20-POLY1305",
      "DHE-RSA-AES128-GCM-SHA256",     "DHE-RSA-AES256-GCM-SHA384",   "DHE-RSA-CHACHA20-POLY1305"};
  ASSERT_EQ(GetLink(""), kOk);
  std::vector<nlohmann::json> records = ServiceRecords();
  EXPECT_NE(OfferedTls12Suites(records[records.size() - 2]), nine) << "defaults without the distribution file";
  EXPECT_GT(OfferedTls12Suites(records.back()).size(), 9u);

  // The same downloader is used on, so the file has to be noticed by requests made after it
  // appears, not just when the object is created.
  WriteFile("/etc/astra_version", "1.7_x86-64\n");
  ASSERT_EQ(GetLink(""), kOk);
  ASSERT_EQ(DownloadFile(kSite + std::string("/files/yandex.deb?size=1000")), kOk);
  records = ServiceRecords();
  // GetLink made two requests, link and archive, and DownloadFile one: these are the last three
  // records.
  for (size_t i = records.size() - 3; i < records.size(); ++i) {
    EXPECT_EQ(OfferedTls12Suites(records[i]), nine) << records[i];
  }
  RemoveFile("/etc/astra_version");
}

TEST_F(DownloaderTest, ProgressFollowsTheDownload) {
  EXPECT_EQ(downloader_->GetProgress(), 0.0) << "before any request";
  // The call only starts the transfer, which advances while WaitFor runs; the service's delay
  // leaves time to see a value between a tenth and the whole.
  downloader_->DownloadFile(kSite + wxString("/files/slow.tgz?size=4000000&delay=0.02"));
  ASSERT_TRUE(WaitFor("a tenth of the file", [&] { return downloader_->GetProgress() > 0.1; }));
  const double middle = downloader_->GetProgress();
  EXPECT_LT(middle, 1.0);
  ASSERT_TRUE(WaitFor(
      "the downloader's report", [&] { return !model->reports.empty(); }, 30s));
  EXPECT_EQ(model->reports.back(), kOk);

  downloader_->DownloadFile(kSite + wxString("/files/slow.tgz?size=4000000&delay=0.02&nolength=1"));
  // Two names are there already, .keep and the run directory of the first download, so a third is
  // the temporary file of this one. Waiting for it makes sure that the zero progress below belongs
  // to a running transfer.
  ASSERT_TRUE(WaitFor("a temporary file in the downloads directory",
                      [&] { return fs::exists(downloads_) && Listing(downloads_).size() > 2; }));
  EXPECT_EQ(downloader_->GetProgress(), 0.0) << "an unknown size";
  downloader_->CancelDownload();
  ASSERT_TRUE(WaitFor("the report of the cancelled download", [&] { return model->reports.size() == 2; }));
}

enum class Moment { BeforeItsProxyIsKnown, DuringTheLinkRequest, DuringTheFileDownload };

struct CancelCase {
  const char* name;
  Moment moment;
};

class CancelTest : public DownloaderTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelTest, CancelReportsOnceAndLeavesNoFile) {
  const size_t requestsBefore = ServiceRecords().size();
  if (GetParam().moment == Moment::DuringTheFileDownload) {
    downloader_->DownloadFile(kSite + wxString("/files/big.tgz?size=8000000&delay=0.05"));
    ASSERT_TRUE(WaitFor("the first bytes", [&] { return downloader_->GetProgress() > 0.0; }));
  } else {
    // The service holds its answer back, so 200 ms of the event loop gets past the lookup and into
    // the request. Without that pumping, CancelDownload is called before the lookup's answer can
    // be delivered.
    downloader_->GetLinkAndDownloadCsp(kSite + wxString("/products/csp/downloads/v1/getlink?delay=1"), "channel=0");
    // The proxy is looked up on another thread, whose answer the loop brings.
    if (GetParam().moment == Moment::DuringTheLinkRequest) PumpFor(200ms);
  }
  downloader_->CancelDownload();
  ASSERT_TRUE(WaitFor("the report of the cancelled download", [&] { return !model->reports.empty(); }));
  // Longer than the delay asked of the link request, so a late answer would still arrive here and
  // show itself as a second report or a file.
  PumpFor(1500ms);
  EXPECT_EQ(model->reports.size(), 1u);
  EXPECT_EQ(model->reports.front().rfind("DownloadFailed(", 0), 0u);
  EXPECT_EQ(Leftovers(), std::set<std::string>{});
  if (GetParam().moment == Moment::BeforeItsProxyIsKnown) {
    EXPECT_EQ(ServiceRecords().size(), requestsBefore) << "the request was never sent";
  }
  downloader_->CancelDownload();  // nothing runs: nothing happens
  PumpFor(200ms);
  EXPECT_EQ(model->reports.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Moments, CancelTest,
                         ::testing::Values(CancelCase{"BeforeItsProxyIsKnown", Moment::BeforeItsProxyIsKnown},
                                           CancelCase{"DuringTheLinkRequest", Moment::DuringTheLinkRequest},
                                           CancelCase{"DuringTheFileDownload", Moment::DuringTheFileDownload}),
                         CaseName());

TEST_F(DownloaderTest, DestroyedBeforeItsProxyIsKnownIsNeverCalled) {
  const size_t requestsBefore = ServiceRecords().size();
  downloader_->DownloadFile(kSite + wxString("/files/small.tgz"));
  // No event loop has run since the start, so the lookup's answer is still to come when its owner
  // goes. The pumping that follows gives it the chance to reach the destroyed object or to send
  // the request, and neither may happen.
  downloader_.reset();
  PumpFor(1000ms);
  EXPECT_TRUE(model->reports.empty());
  EXPECT_EQ(ServiceRecords().size(), requestsBefore);
}

TEST_F(DownloaderTest, DestroyedWhileDownloadingCancelsAndIsNeverCalledAgain) {
  downloader_->DownloadFile(kSite + wxString("/files/big.tgz?size=8000000&delay=0.05"));
  ASSERT_TRUE(WaitFor("the first bytes", [&] { return downloader_->GetProgress() > 0.0; }));
  downloader_.reset();
  PumpFor(1500ms);
  EXPECT_TRUE(model->reports.empty());
  // With the downloader gone, Leftovers has no run directory to make an exception for, so even an
  // empty one would be listed. Only the .keep file may remain.
  EXPECT_EQ(Leftovers(), std::set<std::string>{});
}

}  // namespace
