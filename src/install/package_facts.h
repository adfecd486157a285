#pragma once
#include <string>

// A package file's name, version and architecture as the system's own
// package tools read them, and what the system has installed of that name.
class PackageFacts {
 public:
  enum class Kind { Deb, Rpm };

  // The facts of the package at `path`; empty ones when the tools cannot
  // read it.
  static PackageFacts Of(Kind kind, const std::string& path);

  // The installed version of a package of this name, or empty when none is
  // installed (a removed package whose configuration files remain is not).
  std::string InstalledVersion() const;
  // Whether this package's version is older than `other`, by the package
  // manager's own order.
  bool IsOlderThan(const std::string& other) const;

  Kind kind = Kind::Deb;
  std::string name;
  std::string version;
  std::string architecture;
};
