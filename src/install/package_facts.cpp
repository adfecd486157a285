/*
 * Runs dpkg-deb, dpkg-query, dpkg and rpm as children to read a package file, find what is
 * installed under its name and order two versions. Of fills in the kind, name and version that the
 * other two methods work from. Debian versions are ordered by dpkg itself, RPM ones by the
 * comparison functions here. A query that fails yields no fields, which ends as empty strings.
 */
#include "install/package_facts.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <vector>

#include "install/root_child.h"

namespace {

using Words = std::vector<std::string>;

RootChild::Result RunAtTheTop(const Words& command, RootChild::Output output) {
  const int top = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const RootChild::Result result = RootChild::Run(top, command, output);
  close(top);
  return result;
}

// The fields of a tool's one line of output, separated by tabs, or none
// when it failed.
Words Fields(const Words& command) {
  const RootChild::Result result = RunAtTheTop(command, RootChild::Output::Kept);
  Words fields;
  if (result.status != 0) return fields;
  const std::string line = result.output.substr(0, result.output.find('\n'));
  // For "foo", a tab and "1.2", from is 0 and then 4. The last field has no tab after it: the
  // count is then a huge number, which substr cuts to the rest of the line. An empty line gives
  // one empty field, not none.
  for (size_t from = 0;;) {
    const size_t tab = line.find('\t', from);
    fields.push_back(line.substr(from, tab - from));
    if (tab == std::string::npos) return fields;
    from = tab + 1;
  }
}

// The next segment of an RPM version: a run of digits or of letters.
std::string Segment(const char*& at, bool digits) {
  const char* start = at;
  while (*at != '\0' && (digits ? std::isdigit(static_cast<unsigned char>(*at)) != 0
                                : std::isalpha(static_cast<unsigned char>(*at)) != 0))
    ++at;
  return std::string(start, at);
}

// Numbers stay text, so a long run of digits cannot overflow: without leading zeros, the longer
// one is greater. "010" against "9" becomes "10" against "9" and gives 1; "00" equals "0".
int CompareSegments(std::string one, std::string two, bool digits) {
  if (digits) {
    one.erase(0, one.find_first_not_of('0') == std::string::npos ? one.size() : one.find_first_not_of('0'));
    two.erase(0, two.find_first_not_of('0') == std::string::npos ? two.size() : two.find_first_not_of('0'));
    if (one.size() != two.size()) return one.size() < two.size() ? -1 : 1;
  }
  const int order = one.compare(two);
  return order == 0 ? 0 : (order < 0 ? -1 : 1);
}

bool IsSeparator(char c) { return c != '\0' && c != '~' && std::isalnum(static_cast<unsigned char>(c)) == 0; }

// RPM's order of one part of a version (rpmvercmp): runs of digits compare
// as numbers and beat runs of letters, "~" sorts before anything, even the
// end.
int RpmCompare(const std::string& a, const std::string& b) {
  const char* one = a.c_str();
  const char* two = b.c_str();
  while (*one != '\0' || *two != '\0') {
    while (IsSeparator(*one)) ++one;
    while (IsSeparator(*two)) ++two;
    // Tested before the check for an end, so "1.0~rc1" against "1.0" gives -1: once 1 and 0 have
    // matched, one side stands at "~" and the other at its end.
    if (*one == '~' || *two == '~') {
      if (*one != '~') return 1;
      if (*two != '~') return -1;
      ++one, ++two;
      continue;
    }
    if (*one == '\0' || *two == '\0') break;
    const bool digits = std::isdigit(static_cast<unsigned char>(*one)) != 0;
    const std::string first = Segment(one, digits);
    const std::string second = Segment(two, digits);
    // The first segment is never empty, as its kind was taken from its own first character, so an
    // empty second one means that the kinds differ: "1.5" against "1.a" gives 1.
    if (second.empty()) return digits ? 1 : -1;
    if (const int order = CompareSegments(first, second, digits)) return order;
  }
  if (*one == '\0' && *two == '\0') return 0;
  // The side with a segment left is newer: "1.0.1" beats "1.0".
  return *one != '\0' ? 1 : -1;
}

// RPM's order of "EPOCH:VERSION-RELEASE": the epoch, then the version,
// then the release.
int RpmEvrCompare(const std::string& a, const std::string& b) {
  // "1:2.3-4" splits into "1", "2.3" and "4". A missing epoch counts as 0, a missing release as
  // empty.
  const auto parts = [](const std::string& evr) {
    const size_t colon = evr.find(':');
    const size_t dash = evr.rfind('-');
    const size_t start = colon == std::string::npos ? 0 : colon + 1;
    return std::vector<std::string>{colon == std::string::npos ? "0" : evr.substr(0, colon),
                                    evr.substr(start, dash == std::string::npos ? std::string::npos : dash - start),
                                    dash == std::string::npos ? "" : evr.substr(dash + 1)};
  };
  const std::vector<std::string> one = parts(a);
  const std::vector<std::string> two = parts(b);
  for (size_t i = 0; i < one.size(); ++i)
    if (const int order = RpmCompare(one[i], two[i])) return order;
  return 0;
}

}  // namespace

PackageFacts PackageFacts::Of(Kind kind, const std::string& path) {
  const Words fields =
      kind == Kind::Deb
          ? Fields({"/usr/bin/dpkg-deb", "--show", "--showformat=${Package}\t${Version}\t${Architecture}\n", path})
          : Fields({"/usr/bin/rpm", "-qp", "--qf", "%{NAME}\t%{EPOCHNUM}:%{VERSION}-%{RELEASE}\t%{ARCH}\n", path});
  PackageFacts facts;
  facts.kind = kind;
  // Name, version and architecture are filled together or all stay empty.
  if (fields.size() != 3) return facts;
  facts.name = fields[0];
  facts.version = fields[1];
  facts.architecture = fields[2];
  return facts;
}

std::string PackageFacts::InstalledVersion() const {
  if (kind == Kind::Rpm) {
    const Words fields = Fields({"/usr/bin/rpm", "-q", "--qf", "%{EPOCHNUM}:%{VERSION}-%{RELEASE}\n", name});
    // rpm -q exits with a failure for a package that is not installed, so its message is not taken
    // for a version.
    return fields.size() == 1 ? fields[0] : std::string();
  }
  // Awaiting triggers is installed too; unpacked, half configured or only
  // configuration files left is not.
  const Words fields = Fields({"/usr/bin/dpkg-query", "-W", "-f=${db:Status-Status}\t${Version}\n", name});
  const bool installed = fields.size() == 2 && (fields[0] == "installed" || fields[0] == "triggers-pending" ||
                                                fields[0] == "triggers-awaited");
  return installed ? fields[1] : std::string();
}

bool PackageFacts::IsOlderThan(const std::string& other) const {
  if (kind == Kind::Rpm) return RpmEvrCompare(version, other) < 0;
  // dpkg answers by its exit status, 0 when the relation holds; equal versions are not older.
  return RunAtTheTop({"/usr/bin/dpkg", "--compare-versions", version, "lt", other}, RootChild::Output::Hidden)
             .status == 0;
}
