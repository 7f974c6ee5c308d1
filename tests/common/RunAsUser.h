#pragma once
// Work done as another user, for the tests of files that user cannot
// change: a child process that drops root's rights before it works.
#include <cstdio>
#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace TestSupport {

// Runs the work in a child process as another user (uid and gid, in these
// groups); the child's exit code, or -1 when it did not end by itself.
// Needs root; the child ends with 90 when it could not become that user.
inline int RunAsUser(uid_t uid, gid_t gid, const std::vector<gid_t> &groups,
                     const std::function<int()> &work) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0 ||
        ::setuid(uid) != 0)
      ::_exit(90);
    ::_exit(work());
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

} // namespace TestSupport
