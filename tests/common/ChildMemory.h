// A reader's peak memory measured in a child test process of its own: the
// limit that stops a runaway read, and the process's figures.
#pragma once

#include "Sanitizers.h"

#include <QFile>
#include <QProcessEnvironment>

#include <sys/resource.h>

#include <cstring>

namespace TestSupport {

// A value of /proc/self/status in kB ("VmRSS", "VmHWM", "VmSize"); -1 when
// it cannot be read.
inline qint64 StatusKb(const char *key) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith(QByteArray(key) + ':'))
      return line.mid(int(std::strlen(key)) + 1).trimmed().split(' ').first().toLongLong();
  return -1;
}

// Lets the process take at most room bytes more address space, so that a
// runaway read stops at the limit rather than taking the machine's memory,
// and starts the peak afresh where the kernel lets it. Returns the resident
// size to measure the growth from.
inline qint64 StartMeasuredRead(rlim_t room) {
  struct rlimit space {};
  space.rlim_cur = space.rlim_max = rlim_t(StatusKb("VmSize")) * 1024 + room;
  setrlimit(RLIMIT_AS, &space);
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly))
    clear.write("5");
  clear.close();
  return StatusKb("VmRSS");
}

// The child's environment, so that its peak is what the read keeps. Under
// AddressSanitizer freed blocks are held back (a quarantine of 256 MB) to
// catch a late use; counted as the read's own, they would pass any bound.
// The sanitizer's shadow and red zones stay: the bounds hold with them.
inline void MeasuredChildEnvironment(QProcessEnvironment &env) {
  if (!UnderAddressSanitizer)
    return;
  const QString options = env.value(QStringLiteral("ASAN_OPTIONS"));
  env.insert(QStringLiteral("ASAN_OPTIONS"),
             options + (options.isEmpty() ? "" : ":") + QStringLiteral("quarantine_size_mb=0"));
}

} // namespace TestSupport
