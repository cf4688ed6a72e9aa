// The one export of every probe library: the count text of the present
// tokens, owned by the library and valid until its next call.
#pragma once

extern "C" char* __cdecl CK_IsTokenInsert(void);
