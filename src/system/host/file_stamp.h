#pragma once
#include <sys/types.h>

#include <ctime>

#include <wx/string.h>

// What tells one state of a file from any later one: its device, inode,
// size and change time. The change time moves with every write, rename onto
// it or change of its attributes, and no unprivileged program can set it.
class FileStamp {
 public:
  // The stamp of a file; an empty stamp when it cannot be read.
  static FileStamp Of(const wxString& path);

  bool IsEmpty() const { return inode_ == 0; }
  bool operator==(const FileStamp& other) const;
  bool operator!=(const FileStamp& other) const { return !(*this == other); }

 private:
  dev_t device_ = 0;
  ino_t inode_ = 0;
  off_t size_ = 0;
  timespec changed_{};
};
