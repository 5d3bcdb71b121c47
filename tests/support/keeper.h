// What a test program leaves outside itself (its temporary folder, an X server of its own) is ended
// by a process apart from it, also when the program is killed.
#pragma once

#include <string>

#include <sys/types.h>

namespace testing_support {

// An Xvfb on a display of its own: the display's number, or -1 when no Xvfb could start.
struct XServer {
  int display = -1;
  pid_t pid = -1;
};

// Starts Xvfb on the first free display from `first` on (by default from a number drawn from the
// process). The server ends with the calling process.
XServer StartXServer(int first = -1);
// Ends a server that StartXServer started.
void StopXServer(const XServer& server);

// Starts the keeper of the program's temporary folder: a process outside the program's process
// tree that removes the folder, and ends the X server it started for the program, once the
// program has ended in whatever way. A test runner's timeout kills the program and every process
// below it at once, which leaves a server's socket and the folder behind.
void StartKeeper(const std::string& folder);
// The display of an X server of the program's own, which the keeper starts; -1 without a keeper
// or without Xvfb.
int KeeperXServer();

}  // namespace testing_support
