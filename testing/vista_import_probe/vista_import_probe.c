/* A program that imports a function Windows XP SP3 lacks, on purpose: the
   import check must catch it. Declared by hand because the project's
   headers target XP and hide it. */
#include <windows.h>

__declspec(dllimport) ULONGLONG WINAPI GetTickCount64(void);

int main(void) { return GetTickCount64() == 0; }
