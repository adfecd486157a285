#pragma once

// The wizard's progress on the dock or task bar, as Dash to Dock, Plank and
// KDE's task manager read it: the launcher entry signal of Unity's API,
// naming the wizard's desktop entry.
class LauncherEntry {
 public:
  LauncherEntry() = default;
  ~LauncherEntry();
  LauncherEntry(const LauncherEntry&) = delete;
  LauncherEntry& operator=(const LauncherEntry&) = delete;

  // Shows a fraction done, from 0 to 1; says nothing while the whole
  // percent shown stays the same.
  void ShowProgress(double fraction);
  // Takes the progress away, where one is shown.
  void Clear();

 private:
  // -1 while none is shown.
  int percent_ = -1;
};
