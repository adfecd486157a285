/*
 * Fills a stamp from one stat call and compares stamps field by field, the change time down to the
 * nanosecond.
 */
#include "system/host/file_stamp.h"

#include <sys/stat.h>

FileStamp FileStamp::Of(const wxString& path) {
  FileStamp stamp;
  struct stat info {};
  // A failed stat leaves inode_ at 0, which IsEmpty tests. A symbolic link is stamped as its
  // target.
  if (stat(path.fn_str(), &info) != 0) return stamp;
  stamp.device_ = info.st_dev;
  stamp.inode_ = info.st_ino;
  stamp.size_ = info.st_size;
  stamp.changed_ = info.st_ctim;
  return stamp;
}

bool FileStamp::operator==(const FileStamp& other) const {
  return device_ == other.device_ && inode_ == other.inode_ && size_ == other.size_ &&
         changed_.tv_sec == other.changed_.tv_sec && changed_.tv_nsec == other.changed_.tv_nsec;
}
