/*
 * Hands the command line to RunProgram, whose result becomes the exit code.
 */
#include <windows.h>

#include "app/application.h"
#include "vesk/core/command_line.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    return varnelo::RunProgram(vesk::CommandLineArguments());
}
