#pragma once

class ChildCommand;

// Starts a program that lives on its own, as a browser opened for the user:
// its standard input is /dev/null, it inherits none of the wizard's other
// descriptors, it leads a session of its own and nobody waits for it (it
// is no zombie when it ends). Returns whether it was started.
bool LaunchDetached(const ChildCommand& command);
