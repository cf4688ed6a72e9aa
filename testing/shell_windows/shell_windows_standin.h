/* The shell-windows stand-in's controls for tests: which browser windows,
   documents and frames exist, which page functions each script object
   defines, and the record of the calls made. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* Forgets every window and every recorded call. */
void __cdecl StandIn_Reset(void);
/* A browser window whose top-level document defines the comma-separated
   functions (may be empty); returns its index. */
int __cdecl StandIn_AddWindow(const char* functions);
/* A first-level frame of that window's document. */
void __cdecl StandIn_AddFrame(int window, const char* functions);
/* One line per call, "w<window>:top:<name>" or "w<window>:frame<j>:<name>". */
const char* __cdecl StandIn_CallLog(void);

#ifdef __cplusplus
}
#endif
