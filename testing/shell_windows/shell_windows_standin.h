/* The shell-windows stand-in's controls for tests: which browser windows,
   documents and frames exist, their addresses, which page functions each
   script object defines, the record of the calls made, and the sites a
   control placed on one of those pages is given. */
#pragma once

#include <unknwn.h>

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
/* The address of a window's top document (frame -1) or of one of its
   frames; NULL makes get_URL fail. Every document starts at
   "https://bank.example/index.html". */
void __cdecl StandIn_SetUrl(int window, int frame, const char* url);
/* Sites of a control on that window's top page: an IOleClientSite whose
   container is the document, and an IServiceProvider whose
   SID_SWebBrowserApp is the browser. They live for the process. */
IUnknown* __cdecl StandIn_ClientSite(int window);
IUnknown* __cdecl StandIn_ServiceSite(int window);
/* One line per call, "w<window>:top:<name>" or "w<window>:frame<j>:<name>". */
const char* __cdecl StandIn_CallLog(void);

#ifdef __cplusplus
}
#endif
