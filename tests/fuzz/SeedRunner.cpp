// Without the fuzzer (the ordinary build): runs a target once over every file
// of the seed folders and files named on the command line, so the targets are
// built and run by the normal test run and cannot rot.
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv) {
  QStringList files;
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (QFileInfo(arg).isDir()) {
      QStringList inDir;
      QDirIterator it(arg, QDir::Files, QDirIterator::Subdirectories);
      while (it.hasNext())
        inDir << it.next();
      std::sort(inDir.begin(), inDir.end());
      files << inDir;
    } else {
      files << arg;
    }
  }
  if (files.isEmpty()) {
    std::fprintf(stderr, "no seed inputs given\n");
    return 2;
  }
  for (const QString &name : files) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "cannot read %s\n", qPrintable(name));
      return 2;
    }
    const QByteArray bytes = file.readAll();
    std::printf("%s\n", qPrintable(name));
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()),
                           size_t(bytes.size()));
  }
  std::printf("%lld inputs read\n", static_cast<long long>(files.size()));
  return 0;
}
