#pragma once
// The hand-over between the program and its plug-in runner, a process of the
// program's own that loads one plug-in library and calls it on the
// program's behalf: a plug-in that crashes or hangs ends that process only,
// never the program and the job it holds. The plug-in's interface
// (PluginAbi.h) is unchanged; the runner calls it as the program did.
//
// The runner is started as "<runner> <library path> <line limit>" with its
// standard input and output as the channel. Every message is a one-byte
// tag, its payload's size in bytes (4 bytes, little-endian) and the
// payload. Texts of the plug-in cross as UTF-16 (its own character type),
// the runner's own texts as UTF-8.
//
// The runner first answers Ready with one byte per export of
// PluginRunnerExports ('1' found, '0' not), or LoadFailed with the loader's
// reason. Then each request gets one answer: Text (UTF-16) or Null for the
// calls that return a text, Done for the others, TooLong (the size in
// characters, as decimal text) for a text longer than the line limit.
// Anything the plug-in writes to the standard output goes to the standard
// error, apart from the channel.

// The program's name for the runner, in the program's own folder.
#define TARNWICK_PLUGIN_RUNNER "tarnwick-plugin-runner"

namespace PluginRunner {

// Requests.
inline constexpr char SetFile = 'F';    // payload: the path (UTF-16)
inline constexpr char GetStr = 'G';     // no payload
inline constexpr char GetVersion = 'V'; // payload: the host's version (UTF-16)
inline constexpr char SetFiles = 'S';   // payload: input, a zero, output (UTF-16)
inline constexpr char PutPart = 'P';    // payload: designator, a zero, decal (UTF-16)
inline constexpr char Doit = 'D';       // no payload

// Answers.
inline constexpr char Ready = 'R';
inline constexpr char LoadFailed = 'E';
inline constexpr char Text = 'T';
inline constexpr char Null = 'N';
inline constexpr char Done = 'K';
inline constexpr char TooLong = 'L';

// The exports, in the order of Ready's bytes.
inline constexpr const char *Exports[] = {"SetFile", "GetStr", "GetVersion", "PutPart", "Doit"};
inline constexpr int ExportCount = 5;

} // namespace PluginRunner
