// The unzip component: unpacks an archive into a folder for the program, which starts it as a tool and hands it the
// two paths. It is the program's own zip reader in a process of its own, so that a damaged archive harms nothing else.

#include <cstdlib>

#include "vesk/core/zip_tool.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3 || std::wstring_view(argv[1]) != vesk::ToolOption) return EXIT_FAILURE;
    return vesk::RunRegisteredTool(argv[2], vesk::UnzipTools()) == vesk::TaskResult::Done ? EXIT_SUCCESS : EXIT_FAILURE;
}
