// The plug-in runner: loads one plug-in library and calls its exports as the
// program asks over its standard input and output (PluginRunner.h). The
// program watches it: when a plug-in crashes or hangs, only this process ends.
#include "PluginAbi.h"
#include "PluginRunner.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

int channel = -1; // the program's end of the answers

// Moves the whole buffer through fd with read or write, past interruptions.
template <typename TByte, typename TTransfer>
bool TransferAll(TTransfer transfer, int fd, TByte *p, size_t size) {
  while (size > 0) {
    const ssize_t n = transfer(fd, p, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

bool ReadAll(int fd, void *data, size_t size) {
  return TransferAll(::read, fd, static_cast<char *>(data), size);
}

bool WriteAll(const void *data, size_t size) {
  return TransferAll(::write, channel, static_cast<const char *>(data), size);
}

bool Answer(char tag, const void *payload = nullptr, uint32_t size = 0) {
  const unsigned char head[5] = {static_cast<unsigned char>(tag), static_cast<unsigned char>(size),
                                 static_cast<unsigned char>(size >> 8),
                                 static_cast<unsigned char>(size >> 16),
                                 static_cast<unsigned char>(size >> 24)};
  return WriteAll(head, sizeof head) && (size == 0 || WriteAll(payload, size));
}

bool AnswerUtf8(char tag, const std::string &text) {
  return Answer(tag, text.data(), uint32_t(text.size()));
}

// A text the plug-in returned: copied over at once, or its size alone when
// it is longer than any input line.
bool AnswerText(const TPluginChar *text, size_t lineLimit) {
  if (!text)
    return Answer(PluginRunner::Null);
  const size_t length = std::char_traits<char16_t>::length(text);
  if (length > lineLimit)
    return AnswerUtf8(PluginRunner::TooLong, std::to_string(length));
  return Answer(PluginRunner::Text, text, uint32_t(length * sizeof(TPluginChar)));
}

// The payload as one or two zero-terminated texts.
struct TTexts {
  std::u16string First, Second;
};
TTexts Split(const std::u16string &payload) {
  const size_t zero = payload.find(u'\0');
  if (zero == std::u16string::npos)
    return {payload, {}};
  return {payload.substr(0, zero), payload.substr(zero + 1)};
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3)
    return 2;
  // The channel keeps the standard output; what a plug-in prints goes to the
  // standard error.
  channel = dup(STDOUT_FILENO);
  if (channel < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
    return 2;
  const size_t lineLimit = std::strtoull(argv[2], nullptr, 10);

  void *lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char *why = dlerror();
    AnswerUtf8(PluginRunner::LoadFailed, why ? why : "not loadable");
    return 1;
  }
  void *exports[PluginRunner::ExportCount];
  std::string found;
  for (int i = 0; i < PluginRunner::ExportCount; ++i) {
    exports[i] = dlsym(lib, PluginRunner::Exports[i]);
    found += exports[i] ? '1' : '0';
  }
  if (!AnswerUtf8(PluginRunner::Ready, found))
    return 1;

  const auto setFile = reinterpret_cast<TPluginSetFile>(exports[0]);
  const auto getStr = reinterpret_cast<TPluginGetStr>(exports[1]);
  const auto getVersion = reinterpret_cast<TPluginGetVersion>(exports[2]);
  const auto setFiles = reinterpret_cast<TPluginSetFiles>(exports[0]);
  const auto putPart = reinterpret_cast<TPluginPutPart>(exports[3]);
  const auto doit = reinterpret_cast<TPluginDoit>(exports[4]);

  unsigned char head[5];
  while (ReadAll(STDIN_FILENO, head, sizeof head)) {
    const uint32_t size = uint32_t(head[1]) | uint32_t(head[2]) << 8 | uint32_t(head[3]) << 16 |
                          uint32_t(head[4]) << 24;
    std::u16string payload(size / sizeof(char16_t), u'\0');
    if (size % sizeof(char16_t) != 0 || !ReadAll(STDIN_FILENO, payload.data(), size))
      return 2;
    bool ok = false;
    switch (static_cast<char>(head[0])) {
    case PluginRunner::SetFile:
      ok = setFile && AnswerText(setFile(payload.c_str()), lineLimit);
      break;
    case PluginRunner::GetStr:
      ok = getStr && AnswerText(getStr(), lineLimit);
      break;
    case PluginRunner::GetVersion:
      ok = getVersion && AnswerText(getVersion(payload.c_str()), lineLimit);
      break;
    case PluginRunner::SetFiles:
      if (setFiles) {
        const TTexts t = Split(payload);
        setFiles(t.First.c_str(), t.Second.c_str());
        ok = Answer(PluginRunner::Done);
      }
      break;
    case PluginRunner::PutPart:
      if (putPart) {
        const TTexts t = Split(payload);
        putPart(t.First.c_str(), t.Second.c_str());
        ok = Answer(PluginRunner::Done);
      }
      break;
    case PluginRunner::Doit:
      if (doit) {
        doit();
        ok = Answer(PluginRunner::Done);
      }
      break;
    default:
      break;
    }
    if (!ok)
      return 2;
  }
  // The program closed the channel: the read is over.
  dlclose(lib);
  return 0;
}
