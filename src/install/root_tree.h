#pragma once

// The tree that root unpacks in a directory of its own, walked by
// descriptors, never by paths: a name met on the way is looked at where it
// is, and nothing is followed through a link.
class RootTree {
 public:
  // Gives every directory and file in the directory `dirFd` the mode root
  // chooses for it: 0755 for a directory and a file that was executable,
  // 0644 for any other file (no setuid bit, nothing others may change).
  // False for a tree that holds anything else: a device, a FIFO or a
  // socket anywhere, or a link at the top.
  static bool Settle(int dirFd);
  // Removes everything in the directory `dirFd`.
  static void Empty(int dirFd);
};
