#pragma once
// The one interface shared by the import plug-ins and their hosts.
//
// Plug-ins are shared libraries in the base folder's IntfTools/ folder,
// loaded for one read and freed after it. Their exports are plain C
// functions found by name. Every text crosses as a pointer to a
// zero-terminated UTF-16 string; a text a plug-in returns stays valid until
// its next call and the host copies it at once. Nothing allocated on one
// side is freed or resized on the other, and no exception crosses: when a
// plug-in cannot read its input it writes the reason into
// "TempDllErrorLog.txt" in the base folder and returns a null pointer,
// which the host reports and which ends the read.

#ifdef __cplusplus
extern "C" {
#endif

typedef char16_t TPluginChar;

// Parts-list plug-ins ("IPL_*.so"), aperture plug-ins and MRP plug-ins.
// SetFile keeps the input path and resets the read; the parts-list plug-in
// returns its version text, the others return nothing useful.
typedef const TPluginChar *(*TPluginSetFile)(const TPluginChar *path);
// GetStr returns the next converted line, "" when the input is exhausted,
// or nullptr on an input/output error.
typedef const TPluginChar *(*TPluginGetStr)(void);

// XYRS plug-ins ("XYRS_*.so") also may export GetVersion: the plug-in's
// version and the rotation sense of top and bottom ("CW" or "CCW").
typedef const TPluginChar *(*TPluginGetVersion)(const TPluginChar *hostVersion);

// Output-netlist plug-ins ("ONL_*.so").
typedef void (*TPluginSetFiles)(const TPluginChar *inputPath, const TPluginChar *outputPath);
typedef void (*TPluginPutPart)(const TPluginChar *refDes, const TPluginChar *decal);
typedef void (*TPluginDoit)(void);

#ifdef __cplusplus
}
#endif

#define TARNWICK_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

// Names of the exports, for the hosts' symbol look-up.
#define TARNWICK_PLUGIN_SETFILE "SetFile"
#define TARNWICK_PLUGIN_GETSTR "GetStr"
#define TARNWICK_PLUGIN_GETVERSION "GetVersion"
#define TARNWICK_PLUGIN_PUTPART "PutPart"
#define TARNWICK_PLUGIN_DOIT "Doit"

// Hand-over file for a plug-in's warnings and errors, in the base folder.
// An input line a plug-in refuses for a reason is reported there as one
// line "Line N Refused, <reason>: <text>", N counting the file's lines from 1;
// a refused line that names a designator is reported as "Line N Refused
// (<designator>), <reason>: <text>", so that the host never takes the part
// it names for one the file lacks. Every refused line is reported, however
// many: the host counts them all and lists only the first in its log. A
// plug-in may report later refused lines that name a designator in short,
// "Line N Refused (<designator>), Not Listed", and the rest as one line
// "Refused Lines Not Reported: <count>". A plug-in that stops reporting
// them writes "More Lines Refused" instead, and the host then takes no
// part of the job for one the file lacks.
#define TARNWICK_PLUGIN_ERROR_LOG "TempDllErrorLog.txt"
#define TARNWICK_PLUGIN_UNREPORTED_REFUSALS "Refused Lines Not Reported: "
