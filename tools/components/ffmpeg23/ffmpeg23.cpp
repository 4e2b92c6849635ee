// Marks the folder of FFmpeg's DLLs as the component that the video library loads them from. It does nothing itself.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
