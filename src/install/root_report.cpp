/*
 * Prints what root's programs report and picks their exit statuses; NoCopy ends in Refuse, while
 * PassedOn keeps a child's status from being mistaken for a refusal.
 */
#include "install/root_report.h"

#include <cstdio>

void RootReport::Running(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& word : argv) line += (line.empty() ? "" : " ") + word;
  std::printf("Running: %s\n", line.c_str());
  // Flushed now because RootChild writes its child's output straight to the descriptor, where it
  // would otherwise overtake this buffered line.
  std::fflush(stdout);
}

int RootReport::Refuse(const root_program::Refusal& refusal) {
  std::fprintf(stderr, "%s\n", refusal.line);
  return refusal.status;
}

int RootReport::NoCopy(RootCopy::Outcome outcome) {
  if (outcome == RootCopy::Outcome::TooLarge)
    std::fprintf(stderr, "The file is larger than %llu bytes, more than any it is meant to be\n",
                 static_cast<unsigned long long>(RootCopy::kMaxBytes));
  if (outcome == RootCopy::Outcome::NoRoom) std::fprintf(stderr, "There is not enough free space in /var/tmp\n");
  return Refuse(root_program::kNoCopy);
}

int RootReport::BadPath(const std::string& path) {
  std::fprintf(stderr, "The file's path is refused (not absolute, or a name outside the rule for downloads): %s\n",
               path.c_str());
  return root_program::kUsageStatus;
}

int RootReport::PassedOn(int status) {
  // 114 and 120 stay as they are; 115 and 119 become 1.
  return status >= root_program::kFirstOwnStatus && status <= root_program::kLastOwnStatus ? 1 : status;
}
